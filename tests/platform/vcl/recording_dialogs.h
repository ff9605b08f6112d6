// A dialog provider for tests: records every request and answers from a script (the
// default answer when the script is used up). Installed for its lifetime.
#pragma once

#include <deque>
#include <memory>
#include <vector>

#include "zuvedazaro/platform/vcl/dialogs.h"

namespace zuv::test {

class RecordingDialogs {
 public:
  RecordingDialogs() : state_(std::make_shared<State>()) {
    old_ = vcl::SetDialogProvider(std::make_shared<Provider>(state_));
  }
  ~RecordingDialogs() { vcl::SetDialogProvider(old_); }
  RecordingDialogs(const RecordingDialogs&) = delete;
  RecordingDialogs& operator=(const RecordingDialogs&) = delete;

  // The answers for the next dialogs, in order.
  void Answer(vcl::TDialogAnswer A) { state_->Script.push_back(std::move(A)); }
  const std::vector<vcl::TDialogRequest>& Requests() const { return state_->Requests; }

 private:
  struct State {
    std::vector<vcl::TDialogRequest> Requests;
    std::deque<vcl::TDialogAnswer> Script;
  };
  class Provider : public vcl::TDialogProvider {
   public:
    explicit Provider(std::shared_ptr<State> S) : state_(std::move(S)) {}
    vcl::TDialogAnswer Ask(const vcl::TDialogRequest& Request) override {
      state_->Requests.push_back(Request);
      if (state_->Script.empty()) return vcl::DefaultAnswer(Request);
      vcl::TDialogAnswer a = state_->Script.front();
      state_->Script.pop_front();
      return a;
    }

   private:
    std::shared_ptr<State> state_;
  };

  std::shared_ptr<State> state_;
  std::shared_ptr<vcl::TDialogProvider> old_;
};

}  // namespace zuv::test
