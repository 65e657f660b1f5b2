#pragma once
// A millisecond timer with an OnTimer event that runs on the timer's own thread: the pacing of
// software-triggered scans, the position sampling of the gauge calibrator, the animation of
// the kinematics window.
//
// The timer thread waits for absolute steady_clock deadlines (1 ms resolution), so a periodic
// timer does not drift. Calls of OnTimer never overlap; ticks missed while a call ran long are
// skipped, not replayed. Setting Enabled to False, changing Interval or TimerMode, and
// destruction wait for a running call to return (unless made from within OnTimer), so no call
// of a stopped or replaced timer follows them. A one-shot timer fires once and stays Enabled;
// the owner re-arms it by disabling and enabling it. The timer must not be destroyed from its
// own OnTimer.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>

enum class TTIMERMode { TIME_ONESHOT = 0, TIME_PERIODIC = 1 };

class TMMTimer;
using TNotifyEvent = std::function<void(TMMTimer* Sender)>;

class TMMTimer {
 public:
  // Disabled, interval 10 ms, periodic; the resolution is 1 ms.
  TMMTimer();
  virtual ~TMMTimer();
  TMMTimer(const TMMTimer&) = delete;
  TMMTimer& operator=(const TMMTimer&) = delete;

  bool Enabled() const;
  // True starts the timer (raises EMarelogError when it cannot start; Enabled stays False),
  // False stops it. Nothing happens when the value is unchanged.
  void SetEnabled(bool Value);
  std::int32_t Interval() const;
  // Ignored when equal to the interval or below the resolution; otherwise the timer restarts
  // with the new interval when it runs.
  void SetInterval(std::int32_t Value);
  TTIMERMode TimerMode() const;
  void SetTimerMode(TTIMERMode Value);
  std::uint16_t TimerResolution() const { return fwTimerRes; }
  // Identifier of the last timer started (0 when none was): each start gives a new one.
  std::uint32_t TimerID() const;

  // Called on every timer event with the timer as Sender. Assign it while the timer is off.
  TNotifyEvent OnTimer;

 protected:
  // Starts the thread that runs Body; raises when no thread can be made. Tests replace it to
  // see a failed start.
  virtual void LaunchThread(std::function<void()> Body);

 private:
  void StartTimer(std::unique_lock<std::mutex>& lock);
  void StopTimer(std::unique_lock<std::mutex>& lock);
  void Run();

  mutable std::mutex mutex_;
  std::condition_variable wake_;
  std::thread thread_;
  bool quit_ = false;
  bool armed_ = false;  // a timer with identifier fwTimerID waits for its deadline
  bool inCallback_ = false;
  std::thread::id callbackThread_;
  std::chrono::steady_clock::time_point deadline_;
  std::uint32_t nextID_ = 0;

  std::uint32_t fwTimerID = 0;
  std::int32_t FInterval = 10;
  bool fEnabled = false;
  std::uint16_t fwTimerRes = 1;
  TTIMERMode fTimermode = TTIMERMode::TIME_PERIODIC;
};
