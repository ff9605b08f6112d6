// The control-tree helpers over a form of 10,000 and 100,000 controls (group boxes of edits,
// memos, check boxes, combo boxes, labels and tab sheets), against a plain recursive walk that
// sets the same properties through the classes' own setters; and BroadcastScreenMessage to
// 1,000 forms against sending to each form's window in a plain loop. Each benchmark reports
// lib_ms, base_ms and their ratio (library / baseline); the per-control time of the two sizes
// shows that the helpers stay linear.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "support/paired.h"
#include "zuvedazaro/controls/controlhelpers.h"
#include "zuvedazaro/platform/vcl/controls.h"
#include "zuvedazaro/platform/vcl/screen.h"
#include "zuvedazaro/platform/vcl/stdctrls.h"

namespace {

using namespace zuv::vcl;
namespace kf = zuv::kelfunction;

// Groups of 100 children: the groups are owned by the form, the children by their group.
std::unique_ptr<TForm> MakeTree(int Controls) {
  auto form = std::make_unique<TForm>(nullptr);
  const int groups = Controls / 100;
  for (int g = 0; g < groups; ++g) {
    auto* group = new TGroupBox(form.get());
    group->SetParent(form.get());
    for (int i = 0; i < 99; ++i) {
      TControl* c = nullptr;
      switch (i % 6) {
        case 0: c = new TEdit(group); break;
        case 1: c = new TMemo(group); break;
        case 2: c = new TCheckBox(group); break;
        case 3: c = new TComboBox(group); break;
        case 4: c = new TLabel(group); break;
        default: c = new TTabSheet(group); break;
      }
      c->SetParent(group);
    }
  }
  return form;
}

// The same rules as SetControlReadOnly, through the classes' setters.
void PlainReadOnly(TControl* C, bool ReadOnly) {
  if (auto* w = dynamic_cast<TWinControl*>(C)) {
    for (int i = 0; i < w->ControlCount(); ++i) PlainReadOnly(w->Controls(i), ReadOnly);
  }
  if (dynamic_cast<TTabSheet*>(C) || dynamic_cast<TCustomForm*>(C)) return;
  const TColor color = ReadOnly ? clBtnFace : clWindow;
  if (auto* e = dynamic_cast<TCustomEdit*>(C)) {
    e->SetReadOnly(ReadOnly);
    e->SetColor(color);
    return;
  }
  if (dynamic_cast<TCustomLabel*>(C)) return;
  C->SetEnabled(!ReadOnly);
  if (!dynamic_cast<TCheckBox*>(C) && !dynamic_cast<TGroupBox*>(C)) C->SetColor(color);
}

void PlainVisible(TControl* C, bool Visible) {
  if (auto* w = dynamic_cast<TWinControl*>(C)) {
    for (int i = 0; i < w->ControlCount(); ++i) PlainVisible(w->Controls(i), Visible);
  }
  if (auto* s = dynamic_cast<TTabSheet*>(C)) {
    s->SetTabVisible(Visible);
  } else {
    C->SetVisible(Visible);
  }
}

void BM_SetControlReadOnly(benchmark::State& State) {
  auto form = MakeTree(static_cast<int>(State.range(0)));
  bool flag = true;
  zuv::bench::Compare(
      State, [&] { kf::SetControlReadOnly(form.get(), flag); },
      [&] {
        PlainReadOnly(form.get(), flag);
        flag = !flag;
      });
  State.counters["controls"] = static_cast<double>(State.range(0));
}

void BM_SetCtrlVisible(benchmark::State& State) {
  auto form = MakeTree(static_cast<int>(State.range(0)));
  bool flag = false;
  zuv::bench::Compare(
      State, [&] { kf::SetCtrlVisible(form.get(), flag, false, false); },
      [&] {
        for (int i = 0; i < form->ControlCount(); ++i) PlainVisible(form->Controls(i), flag);
        flag = !flag;
      });
  State.counters["controls"] = static_cast<double>(State.range(0));
}

void BM_BroadcastScreenMessage(benchmark::State& State) {
  std::vector<std::unique_ptr<TForm>> forms;
  for (int i = 0; i < 1000; ++i) {
    forms.push_back(std::make_unique<TForm>(nullptr));
    forms.back()->Handle();
  }
  zuv::bench::Compare(
      State, [&] { kf::BroadcastScreenMessage(zuv::win::WM_USER, 0, 0, false); },
      [&] {
        for (auto it = forms.rbegin(); it != forms.rend(); ++it) {
          zuv::win::SendMessageA((*it)->Handle(), zuv::win::WM_USER, 0, 0);
        }
      });
}

BENCHMARK(BM_SetControlReadOnly)->Arg(10000)->Arg(100000)->UseManualTime()->Unit(
    benchmark::kMillisecond);
BENCHMARK(BM_SetCtrlVisible)->Arg(10000)->Arg(100000)->UseManualTime()->Unit(
    benchmark::kMillisecond);
BENCHMARK(BM_BroadcastScreenMessage)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
