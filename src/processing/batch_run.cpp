/*
 * Runs a list of files through worker threads and reports their progress, while TRunScheduler
 * decides when a file starts, is picked or is given up. Its callbacks move a file's worker from
 * workers_ to idle_ or stopping_, or release it, and set picked_ so that the progress methods know
 * which files are done. The owner calls Begin once and then Poll until it returns true. After a
 * stop it goes on polling while WorkersLeft is true, since Poll releases the stopped workers
 * without waiting.
 */
#include "processing/batch_run.h"

#include <algorithm>
#include <cmath>

#include "types/number_text.h"

// The scheduler's callbacks capture this, so the object has to stay at its address. A negative
// Files gives an empty run.
TBatchRun::TBatchRun(std::int32_t Files, std::int32_t Processors, THooks Hooks)
    : files_(std::max<std::int32_t>(Files, 0)),
      hooks_(std::move(Hooks)),
      workers_(static_cast<std::size_t>(files_)),
      picked_(static_cast<std::size_t>(files_), false),
      start_(std::chrono::steady_clock::now()),
      scheduler_(std::vector<std::int32_t>(static_cast<std::size_t>(files_), -1), Processors,
                 TRunScheduler::THooks{[this](std::int32_t f) {
                                         StartWorker(f);
                                         if (hooks_.Started) hooks_.Started(f);
                                       },
                                       [this](std::int32_t f) {
                                         const auto& w = workers_[static_cast<std::size_t>(f)];
                                         return w && w->IsFinished();
                                       },
                                       [this](std::int32_t f) {
                                         auto& w = workers_[static_cast<std::size_t>(f)];
                                         // The results are copied first, since the next file's
                                         // parameters or the release of the worker would destroy
                                         // them.
                                         hooks_.Pick(f, *w);
                                         w->MarkResultsPicked();
                                         picked_[static_cast<std::size_t>(f)] = true;
                                         if (hooks_.PassParameters)
                                           idle_.push_back(std::move(w));
                                         else
                                           w.reset();
                                       },
                                       [](std::int32_t) {},
                                       [this](std::int32_t f) {
                                         auto& w = workers_[static_cast<std::size_t>(f)];
                                         // The worker ends at its next stop check; it is released
                                         // once it has.
                                         if (w) {
                                           w->GiveUp();
                                           stopping_.push_back(std::move(w));
                                         }
                                         // A given-up file is marked like a picked one, so
                                         // SlotStatus leaves it out and TotalProgress counts it as
                                         // 1.
                                         picked_[static_cast<std::size_t>(f)] = true;
                                       },
                                       [this] { bars_ = std::max(0, bars_ - 1); }}) {}

void TBatchRun::StartWorker(std::int32_t f) {
  auto& w = workers_[static_cast<std::size_t>(f)];
  if (hooks_.PassParameters && !idle_.empty()) {
    w = std::move(idle_.back());
    idle_.pop_back();
    // The kept thread is waiting, so the parameters have to be in place before StartNextFile lets
    // it go on.
    hooks_.PassParameters(f, *w);
    w->StartNextFile();
    return;
  }
  w = hooks_.CreateWorker(f);
  // This and the wake call are set before Start, because a short file could end before a later
  // call took effect.
  if (hooks_.PassParameters) w->KeepForNextFile();
  if (hooks_.Wake) w->SetOnFinished(hooks_.Wake);
  w->Start();
}

TBatchRun::~TBatchRun() {
  // Workers still running are given up and joined by their deleters.
  for (auto& w : workers_)
    if (w) w->GiveUp();
  for (auto& w : stopping_) w->GiveUp();
}

bool TBatchRun::Begin() {
  bars_ = scheduler_.Slots();
  const bool done = scheduler_.Begin();
  if (done) EndRun();
  return done;
}

bool TBatchRun::Poll() {
  std::erase_if(stopping_, [](const TWorkerPtr<TWorkerThread>& w) { return w->IsFinished(); });
  const bool done = scheduler_.Poll(stop_);
  if (done) EndRun();
  return done;
}

void TBatchRun::EndRun() {
  bars_ = 0;
  // The kept workers' threads wait for a next file: they end at once and free their arrays.
  idle_.clear();
}

std::vector<TBatchRun::TSlotStatus> TBatchRun::SlotStatus() const {
  std::vector<TSlotStatus> slots;
  for (std::int32_t f = 0; f <= scheduler_.LastStarted() && f < files_; ++f) {
    const auto& w = workers_[static_cast<std::size_t>(f)];
    if (picked_[static_cast<std::size_t>(f)] || !w) continue;
    slots.push_back({"File " + IntToStr(f + 1) + ": " + w->Job(), hooks_.Progress(*w), f});
  }
  return slots;
}

double TBatchRun::TotalProgress() const {
  if (files_ == 0) return 1.0;
  // Files not yet started add nothing: with three files, two of them running at 0.5, the total is
  // (0.5 + 0.5) / 3 = 1/3.
  double sum = 0.0;
  for (std::int32_t f = 0; f <= scheduler_.LastStarted() && f < files_; ++f) {
    const auto& w = workers_[static_cast<std::size_t>(f)];
    if (picked_[static_cast<std::size_t>(f)])
      sum += 1.0;
    else if (w)
      sum += hooks_.Progress(*w);
  }
  return sum / files_;
}

std::vector<TBarPlace> ArrangeCalcProgressBars(int n, int PanelWidth,
                                               const std::function<int(int)>& Scaled) {
  std::vector<TBarPlace> places;
  if (n <= 0) return places;
  int W = PanelWidth / n;
  // The bar takes 40% of its slot, and the label gets what is left after the gaps. With no
  // scaling, four bars in 400 pixels give W = 100, B = 40 and L = 45, so the second label starts
  // at 105 and its bar at 155.
  const int B = static_cast<int>(std::floor(std::min(0.4 * W, static_cast<double>(Scaled(150)))));
  int L = W - B - Scaled(15);
  if (L <= 1) L = 1;
  L = std::min(L, Scaled(170));
  // On a wide panel the slots shrink to their contents, so the bars stand together at the left.
  W = std::min(W, B + L + Scaled(15));
  for (int i = 0; i < n; ++i) places.push_back({W * i + 5, L, W * i + L + 10, B});
  return places;
}
