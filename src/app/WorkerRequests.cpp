/*
 * Keeps at most one open worker request: its constructor registers it and its destructor withdraws
 * it, so Find answers only the tag of the request now in flight.
 */
#include "app/WorkerRequests.h"

#include <utility>

namespace ns {

TWorkerRequests::TRequest::TRequest(TWorkerRequests& requests, const TInfobaseLogon& logon, std::function<void()> job)
    : requests_(requests), logon_(logon), connectionString_(BuildConnectionString(logon)), job_(std::move(job)) {
  std::lock_guard hold(requests_.lock_);
  requests_.open_ = this;
}

TWorkerRequests::TRequest::~TRequest() {
  std::lock_guard hold(requests_.lock_);
  // A newer request may have replaced this one meanwhile; clearing without the check would
  // withdraw that one.
  if (requests_.open_ == this) requests_.open_ = nullptr;
}

const TWorkerRequests::TRequest* TWorkerRequests::Find(std::uintptr_t tag) const {
  std::lock_guard hold(lock_);
  return open_ && open_->Tag() == tag ? open_ : nullptr;
}

}  // namespace ns
