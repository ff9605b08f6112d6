// Tour section of the control helpers: a small form built in memory, a panel centred in it and
// made read-only with its edits, a scrolling container with the stand-in bar scrolled to its
// end, and the resulting layout.
#include <string>

#include "common/formtree.h"
#include "tour/tour.h"
#include "zuvedazaro/kelScrollControl.h"
#include "zuvedazaro/kelfunction.h"

namespace {

namespace kf = zuv::kelfunction;
using namespace zuv::vcl;
using zuv::kelScrollControl::TkelScrollControl;

bool ControlsTour(zuv::cli::TourContext& Ctx) {
  auto& out = Ctx.Out;
  // The form has no owner and lives on the stack. The controls made with new below get it as their
  // owner, which frees them when it is destroyed, so none of them is deleted here.
  TForm form(nullptr);
  form.SetName("TourForm");
  form.SetCaption("Tour");
  form.SetBorderStyle(bsNone);
  form.SetBounds(0, 0, 400, 300);
  auto* panel = new TPanel(&form);
  panel->SetName("CentrePanel");
  panel->SetParent(&form);
  panel->SetBounds(0, 0, 150, 60);
  // A 150 by 60 panel in the middle of a 400 by 300 area has its left edge at (400 - 150) / 2 =
  // 125 and its top at (300 - 60) / 2 = 120.
  kf::SetCenter(panel, &form);
  auto* edit = new TEdit(&form);
  edit->SetName("edtCity");
  // The form owns the edit but the panel is its parent, so the bounds set next count from the
  // panel's corner.
  edit->SetParent(panel);
  edit->SetBounds(8, 8, 120, 21);
  out << "panel centred at (" << panel->Left() << ", " << panel->Top() << ")\n";
  // The call names just the panel. The edit's state is printed afterwards to show that the change
  // reaches the controls inside it.
  kf::SetControlReadOnly(panel, true);
  out << "after SetControlReadOnly: " << edit->Name() << " ReadOnly = "
      << (edit->ReadOnly() ? "True" : "False")
      << ", Color = " << kf::GetStringProp(edit, "Color") << ", property name '"
      << kf::GetPropNameFromComp(edit) << "'\n";

  auto* scroll = new TkelScrollControl(&form);
  scroll->SetName("Scroller");
  scroll->SetParent(&form);
  // Aligned to the bottom, the control takes its width from the form, so only the height is set.
  scroll->SetAlign(alBottom);
  scroll->SetHeight(100);
  scroll->SetKind(sbVertical);
  // These figures are read before the bar has a range, so that they can be compared with the ones
  // printed once it has.
  out << "scroll control: user width " << scroll->GetUserWidth() << " of client "
      << scroll->ClientWidth() << " (empty bar " << (scroll->EmptyBarShowing() ? "shown" : "hidden")
      << ")\n";
  scroll->VertScrollBar()->SetRange(400);
  // A step of 1000 is more than the whole range of 400, so the request overshoots and the position
  // printed next is where the bar stops.
  kf::ScrollDown(scroll, 1000);
  out << "range 400: user width " << scroll->GetUserWidth() << " (real bar shown, empty bar "
      << (scroll->EmptyBarShowing() ? "shown" : "hidden") << "), position "
      << scroll->VertScrollBar()->Position() << ", at max "
      << (kf::ScrollAtMax(scroll, sbVertical) ? "yes" : "no") << "\n";
  out << "layout:\n";
  zuv::cli::PrintControlTree(out, &form, false);
  // Nothing above is checked: a wrong value shows in the printed text only, not in the result.
  return true;
}

}  // namespace

ZUV_TOUR_SECTION(85, "Controls: centring, read-only trees and the scrolling container",
                 ControlsTour);
