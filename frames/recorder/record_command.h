#pragma once

#include <QString>

#include <functional>
#include <memory>

#include "engine/record/record_session.h"

class CStopWnd;
class RecorderWindow;

// The name proposed for a new recording: "NewRecord<N>" with N one more than
// the library's row count, raised while taken(name) says a record of that
// name exists already.
QString ProposeRecordName(int rowCount, const std::function<bool(const QString&)>& taken);

// What a recording says when it ends by itself because nothing was captured
// in its first 5 seconds.
extern const char kIdleCancelText[];

// The windows of a recording: the main window hidden and brought back, the
// stop window and the boxes; the capture is offered through the main
// window's save dialog.
class RecordWindowHost : public RecordHost {
  public:
    explicit RecordWindowHost(RecorderWindow* dlg);
    ~RecordWindowHost() override;

    void HideForRecording() override;
    void TellHookFailure(uint32_t error) override;
    void OpenStopWindow(RunFlags& flags) override;
    bool CloseStopWindow() override;
    void RunUntil(int intervalMs, const std::function<bool()>& check) override;
    void BringBack() override;
    bool CloseRequested() override;
    void TellIdleCancel() override;
    void OfferSave(const EventList& events) override;
    void RecordingOver() override;

  private:
    RecorderWindow* dlg_;
    std::unique_ptr<CStopWnd> stopWnd_;
};
