#include "engine/replay/repeat_session.h"

#include <QDateTime>

#include <climits>
#include <memory>
#include <random>

#include "engine/replay/repeat_rules.h"
#include "platform/clock.h"
#include "platform/input_seam.h"
#include "platform/keys_up_wait.h"
#include "platform/virtual_keys.h"
#include "platform/wait.h"

namespace {

// The progress bar follows the pass this often.
constexpr int64_t kProgressStepUs = 100000;

}  // namespace

RepeatSession::RepeatSession(RepeatSessionSettings settings) : settings_(std::move(settings)) {
    context_.playKeys = settings_.playKeys;
    context_.pausedText = settings_.pausedText;
}

RepeatSession::~RepeatSession() = default;

// The player leaves its pass within a few milliseconds of Stop (it clears
// PassRequest when it does).
void RepeatSession::AwaitPass() {
    SleepUntil(NowUs() + 1000000, [this] { return !context_.flags.PassRequest.load(); });
}

// A pass that ends or is stopped may leave keys and buttons down: once the
// player has left it (before, it could still press something), everything
// the pass pressed and did not release is let go, and, where the program
// plays keys, the three modifiers in any case, so the user's keyboard is not
// left with Shift, Ctrl or Alt held.
void RepeatSession::ReleaseAfterPass() {
    AwaitPass();
    ReleaseHeldInput();
    if (!settings_.playKeys) return;
    InputSeam& input = Input();
    for (unsigned vk : {Vk::Shift, Vk::Control, Vk::Alt}) input.KeyUp(vk);
}

bool RepeatSession::Load(RepeatHost& host) {
    // Played from the file, a block at a time: a record's size costs no
    // memory. The file stays open for the run, so a save over it meanwhile
    // (a new file renamed into its place) leaves this run's record as it was.
    auto file = std::make_shared<RecordEventFile>();
    QString description;
    QString error;
    if (!file->Open(settings_.recordPath, description, error)) {
        host.TellFailure(RepeatFailure::RecordNotLoaded, error);
        // After a failed load of a command-line record the program has
        // nothing left to do.
        if (settings_.commandLineRun) host.CloseLater();
        return false;
    }
    context_.file = file;
    if (file->Count() == 0) {
        if (settings_.emptyRecordMessage)
            host.TellFailure(RepeatFailure::RecordEmpty,
                             QString("Record: '%1' is empty!").arg(settings_.recordPath));
        // An unattended start (invisible window) has nothing else to do either.
        if (settings_.commandLineRun && !settings_.stayOpen) host.CloseLater();
        return false;
    }
    return true;
}

void RepeatSession::Run(RepeatHost& host) {
    if (!Load(host)) return;
    const RepeatSettings& settings = settings_.repeat;
    host.HideForRun(settings.noActivate);
    RunFlags& flags = context_.flags;
    ReplayShared& replay = context_.replay;
    context_.status = &host;

    flags.Stop = 0;
    // The player starts now and idles until the first pass is asked for:
    // meanwhile it opens its own connection to the display while this
    // thread makes the progress window.
    flags.PassRequest = 0;
    {
        const ReplayPlayer player(context_, settings_.playerTimeCritical);
        replay.DetectHandMoves = !settings_.moveNoStop;
        host.OpenProgress(flags, RecordLength(*context_.file));
        if (settings.optimize) replay.DetectHandMoves = false;
        // Pointer motion wakes the player only while the passes run.
        const HandMoveWatch handMoves(replay, replay.DetectHandMoves.load());
        // The held-input watcher hears of the passes once, not of every click.
        const HeldInputSession heldSession;
        PlayPasses(host);

        // The end: nothing the player pressed stays down, however the run
        // ended; it is joined before the record's file is closed, so a record
        // deleted after its run frees its space.
        flags.Stop = 1;
        AwaitPass();
        ReleaseHeldInput();
    }
    context_.file.reset();
    host.CloseProgress();
    context_.status = nullptr;
    End(host);
}

void RepeatSession::PlayPasses(RepeatHost& host) {
    const RepeatSettings& settings = settings_.repeat;
    RunFlags& flags = context_.flags;
    const uint32_t total = RecordLength(*context_.file);
    const uint32_t count = PassCount(settings);
    const uint64_t durationMs = settings.mode == RepeatMode::ForTime ? DurationMs(settings) : 0;
    const int64_t delay = DelaySeconds(settings);
    std::minstd_rand random;
    if (settings.delayOn && settings.randomDelay) random.seed(uint32_t(WallSeconds()));
    context_.factor = SpeedFactor(settings.speed);
    context_.optimize = settings.optimize;

    const int64_t start = WallSeconds();
    // The duration counts in whole seconds.
    const int64_t end = start + int64_t(durationMs / 1000);
    const QTime startedAt = QDateTime::fromSecsSinceEpoch(start).time();

    // Nothing is played into the keys or buttons that started the run (the
    // hotkey, a click or double click on the window): the run waits until
    // they are up. A command line pressed nothing and starts at once.
    if (!settings_.commandLineRun) {
        const auto& k = settings_.startKeys;
        WaitUntilKeysUp({k[0], k[1], k[2], k[3], Vk::LButton, Vk::RButton, Vk::MButton},
                        kKeysUpLimitUs, &flags.Stop);
    }
    flags.UserStopped = 0;
    flags.HandMoved = 0;
    context_.replay.RunStartMs = NowMs();
    uint32_t current = 1;

    while (count != 0) {
        if (flags.Stop) break;
        host.SetProgress(0);
        host.SetText(PassStatusText(count, current, startedAt));
        flags.PassRequest = 0;
        context_.elapsed = 0;
        flags.PassRequest = 1;
        // The window shows the new status while the player already plays:
        // painting it (the first time, with the program's icon) is no delay
        // before the pass's first event.
        host.Pump();

        // Asleep in the event loop until the player plays on (it wakes the
        // loop at its next event), the pass ends or Stop; the bar moves at
        // most every 100 ms.
        const auto passOver = [&flags] { return flags.Stop || !flags.PassRequest; };
        uint32_t shown = 0;
        int64_t nextStepUs = 0;
        while (!flags.Stop) {
            if (!passOver() && context_.elapsed == shown) {
                context_.progressWanted = true;
                host.WaitWithEvents(kNoDeadline,
                                    [&] { return passOver() || context_.elapsed != shown; });
                context_.progressWanted = false;
            }
            if (!passOver() && NowUs() < nextStepUs) host.WaitWithEvents(nextStepUs, passOver);
            shown = context_.elapsed;
            host.SetProgress(shown);
            host.Pump();
            nextStepUs = NowUs() + kProgressStepUs;
            if (!flags.PassRequest) break;
        }
        ReleaseAfterPass();

        // The clock is looked at only after a pass: a pass is never cut short.
        if (settings.mode == RepeatMode::ForTime && WallSeconds() >= end) break;
        if (count != kUnlimitedPasses && current + 1 > count) break;
        host.SetProgress(total);
        host.Pump();

        if ((settings.delayOn || settings_.delayStatusEveryPass) && !flags.Stop) {
            host.SetText(kDelayStatusText);
            host.Pump();
        }
        if (settings.delayOn && !flags.Stop) {
            uint32_t d = uint32_t(delay);
            if (settings.randomDelay) d = RandomDelaySeconds(d, uint32_t(random() % 32768));
            const int64_t until = WallSeconds() + d;
            while (WallSeconds() < until && !flags.Stop) {
                host.WaitWithEvents(NowUs() + kProgressStepUs,
                                    [&flags] { return flags.Stop != 0; });
            }
        }
        ++current;
        if (current > count) break;
    }
}

void RepeatSession::End(RepeatHost& host) {
    const RunFlags& flags = context_.flags;
    // An unattended run that ends with it has nobody to read the notice.
    const bool unattended = settings_.commandLineRun && !settings_.stayOpen;
    if (flags.HandMoved && !unattended) host.ShowHandMoveNotice();

    if (!settings_.stayOpen) {
        if (flags.UserStopped) host.EndStoppedProgram();
        host.CloseWindow();
        return;
    }

    // Closed during the run: the window closes once the run is over.
    if (host.CloseRequested()) return;

    // Cancelled, or the shutdown failed (the countdown said why): the window
    // comes back. A shutdown under way keeps the countdown open until the
    // system ends the program.
    if (!flags.UserStopped && settings_.repeat.shutdown && host.RunCountdown()) return;

    host.ShowAgain(!settings_.repeat.noActivate);
}
