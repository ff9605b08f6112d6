/*
 * Keeps a process-wide, mutex-guarded list of program starts, numbered from 1, so that a later
 * wait can be marked on the right entry even after the list was cleared.
 */
#include "zuvedazaro/platform/win/process/programstarts.h"

#include <mutex>
#include <utility>

namespace zuv::win {

namespace {

struct StartRecord {
  std::mutex Lock;
  uint64_t Next = 1;       // the number of the next start
  uint64_t First = 1;      // the number of Starts[0]
  std::vector<TProgramStart> Starts;
};

StartRecord& Record() {
  static StartRecord* record = new StartRecord();
  return *record;
}

}  // namespace

std::vector<TProgramStart> ProgramStarts() {
  StartRecord& r = Record();
  std::lock_guard<std::mutex> guard(r.Lock);
  return r.Starts;
}

void ClearProgramStarts() {
  StartRecord& r = Record();
  std::lock_guard<std::mutex> guard(r.Lock);
  r.Starts.clear();
  // Numbers go on after a clear, so one given out before it falls below First and marks nothing;
  // with three starts cleared, First becomes 4.
  r.First = r.Next;
}

uint64_t RecordProgramStart(TProgramStart Start) {
  StartRecord& r = Record();
  std::lock_guard<std::mutex> guard(r.Lock);
  r.Starts.push_back(std::move(Start));
  return r.Next++;
}

void MarkProgramWaited(uint64_t Number) {
  StartRecord& r = Record();
  std::lock_guard<std::mutex> guard(r.Lock);
  if (Number >= r.First && Number - r.First < r.Starts.size()) {
    r.Starts[Number - r.First].Waited = true;
  }
}

}  // namespace zuv::win
