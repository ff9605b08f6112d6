/*
 * Keeps one process-wide confirmation provider behind a mutex and builds the question texts that
 * are put to it. SetShellConfirmation swaps the provider, while AskShellConfirmation takes a copy
 * under the lock and calls that copy.
 */
#include "zuvedazaro/platform/win/files/fileops.h"

#include <mutex>
#include <string>
#include <utility>

#include "zuvedazaro/platform/win/files/fileops_confirm.h"

// The shell's confirmation provider, the same on both hosts.
namespace zuv::win {

namespace {

struct ConfirmState {
  std::mutex Lock;
  ShellConfirmation Confirm;
};

ConfirmState& Confirmation() {
  // Allocated once and never deleted, so a call during static destruction still finds a live
  // mutex.
  static ConfirmState* state = new ConfirmState();
  return *state;
}

}  // namespace

bool AskShellConfirmation(const std::string& Question) {
  ShellConfirmation confirm;
  {
    ConfirmState& s = Confirmation();
    std::lock_guard<std::mutex> guard(s.Lock);
    confirm = s.Confirm;
  }
  // Called after the lock is released, so a provider may itself call SetShellConfirmation without
  // a deadlock.
  return !confirm || confirm(Question);
}

bool HasShellConfirmation() {
  ConfirmState& s = Confirmation();
  std::lock_guard<std::mutex> guard(s.Lock);
  return static_cast<bool>(s.Confirm);
}

std::string ReplaceQuestion(const std::string& Name) { return "Replace \"" + Name + "\"?"; }

std::string DeleteQuestion(const std::string& Name, bool ToRecycleBin) {
  return ToRecycleBin ? "Are you sure you want to move \"" + Name + "\" to the Recycle Bin?"
                      : "Are you sure you want to permanently delete \"" + Name + "\"?";
}

void SetShellConfirmation(ShellConfirmation Confirm) {
  ConfirmState& s = Confirmation();
  std::lock_guard<std::mutex> guard(s.Lock);
  s.Confirm = std::move(Confirm);
}

}  // namespace zuv::win
