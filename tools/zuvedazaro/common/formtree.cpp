/*
 * Prints a component tree by walking it depth first. PrintNode writes one line per component, has
 * PrintProperties list its published properties, then descends into child controls and after them
 * into owned components that the parent chain misses. Root travels along unchanged so that it is
 * not listed a second time.
 */
#include "common/formtree.h"

#include <string>
#include <string_view>

#include "zuvedazaro/platform/rtl/typinfo.h"
#include "zuvedazaro/platform/vcl/controls.h"

namespace zuv::cli {

namespace {

bool InBounds(std::string_view Name) {
  for (const char* n : {"Left", "Top", "Width", "Height", "Parent", "Name"}) {
    if (Name == n) return true;
  }
  return false;
}

std::string ValueText(rtl::TObject* Obj, rtl::PPropInfo P) {
  const rtl::Variant v = rtl::GetPropValue(Obj, P, true);
  if (P->Kind == rtl::tkLString || P->Kind == rtl::tkString || P->Kind == rtl::tkWString) {
    std::string quoted(1, '\'');
    quoted += v.AsString();
    quoted += '\'';
    return quoted;
  }
  return v.AsString();
}

void PrintProperties(std::ostream& Out, rtl::TObject* Obj, const std::string& Indent,
                     const std::string& Prefix, int Depth) {
  for (rtl::PPropInfo p : rtl::GetPropList(Obj->ClassType())) {
    // Skipped at the top level only, where the node's own line covers them; a nested property such
    // as "Font.Name" is still printed.
    if (Prefix.empty() && InBounds(p->Name)) continue;
    if (p->Kind == rtl::tkMethod) continue;
    if (p->Kind == rtl::tkClass) {
      rtl::TObject* sub = p->GetObj(Obj);
      // A settable object property is shown by name and not entered, which keeps references
      // between components from being followed in circles.
      if (p->SetObj) {  // a reference to another component
        auto* c = dynamic_cast<rtl::TComponent*>(sub);
        if (c != nullptr) Out << Indent << Prefix << p->Name << " = " << c->Name() << "\n";
      } else if (sub != nullptr && Depth < 2 && !rtl::Is<rtl::TStrings>(sub)) {
        PrintProperties(Out, sub, Indent, Prefix + p->Name + ".", Depth + 1);
      } else if (auto* list = dynamic_cast<rtl::TStrings*>(sub); list != nullptr && list->Count()) {
        Out << Indent << Prefix << p->Name << " = " << list->Count() << " lines\n";
      }
      continue;
    }
    try {
      Out << Indent << Prefix << p->Name << " = " << ValueText(Obj, p) << "\n";
    } catch (const std::exception&) {  // a kind without a text form
    }
  }
}

void PrintNode(std::ostream& Out, rtl::TComponent* C, rtl::TComponent* Root, int Level,
               bool Properties) {
  const std::string indent(static_cast<std::size_t>(Level) * 2, ' ');
  Out << indent << (C->Name().empty() ? std::string("(unnamed)") : C->Name()) << ": "
      << C->ClassName();
  auto* control = dynamic_cast<vcl::TControl*>(C);
  if (control != nullptr) {
    Out << " (" << control->Left() << ", " << control->Top() << ", " << control->Width() << ", "
        << control->Height() << ")";
  }
  Out << "\n";
  if (Properties) PrintProperties(Out, C, indent + "  ", "", 0);
  if (auto* w = dynamic_cast<vcl::TWinControl*>(C)) {
    for (int32_t i = 0; i < w->ControlCount(); ++i) {
      PrintNode(Out, w->Controls(i), Root, Level + 1, Properties);
    }
  }
  // Owned components that no parent chain reaches: non-controls, and detached controls.
  for (int32_t i = 0; i < C->ComponentCount(); ++i) {
    rtl::TComponent* owned = C->Components(i);
    auto* oc = dynamic_cast<vcl::TControl*>(owned);
    // A control with a parent is left out here because it is printed under that parent; listing it
    // again would duplicate its whole subtree.
    if (oc == nullptr || (oc->Parent() == nullptr && owned != Root)) {
      PrintNode(Out, owned, Root, Level + 1, Properties);
    }
  }
}

}  // namespace

void PrintControlTree(std::ostream& Out, rtl::TComponent* Root, bool Properties) {
  PrintNode(Out, Root, Root, 0, Properties);
}

}  // namespace zuv::cli
