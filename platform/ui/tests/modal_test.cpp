// Modal dialogs and workers: synchronous messages from a worker, message boxes answered by the
// responder, a status dialog that only its worker can close, owners, and keys.
#include <QCloseEvent>
#include <QKeyEvent>
#include <QTest>
#include <atomic>
#include <future>
#include <gtest/gtest-spi.h>

#include "platform/ui/constants.h"
#include "platform/ui/dialog.h"
#include "platform/ui/gui_thread.h"
#include "platform/ui/message_box.h"
#include "platform/ui/status_dialog.h"
#include "platform/ui/testing/message_box_responder.h"
#include "platform/ui/tests/sample_templates.h"
#include "platform/ui/tests/ui_fixture.h"

using namespace platform::ui;
using namespace sample;
using testing_support::MessageBoxResponder;

namespace {

// Lies above WM_USER (0x400), in the range Windows leaves to programs for their own messages.
constexpr uint32_t kGetResult = 0x415;

using ModalTest = UiTest;

// A status dialog whose worker runs the given steps.
class Worker : public StatusDialog {
 public:
  Worker(const platform::resources::DialogTemplate& t, std::function<void(Worker&)> steps)
      : StatusDialog(t), steps_(std::move(steps)) {}
  // The join has to happen here and not later: steps_ is destroyed right after this body, and the
  // worker may still be running it.
  ~Worker() override { join_worker(); }
  std::function<void()> on_running;  // runs on the GUI thread once the modal loop serves

 protected:
  // Runs inside do_modal, so on_running must be assigned before that call. The worker may already
  // be at work before the posted function gets its turn.
  bool on_init_dialog() override {
    start_worker([this] { steps_(*this); });
    if (on_running) post_to_gui_thread(on_running);
    return true;
  }

 private:
  std::function<void(Worker&)> steps_;
};

// Two modal loops are nested: the posted function runs inside the main dialog's loop and opens the
// status dialog there. The worker's calls are carried out on the GUI thread while the worker waits
// for each answer, so the steps below happen in the order written.
TEST_F(ModalTest, WorkerSetsTextsAsksAndEndsItsDialogThroughTheGuiThread) {
  MessageBoxResponder responder;
  responder.expect("Set of configurations has been completed.");
  Dialog main(kMainEnglish);
  intptr_t last_result = -1;
  std::string status_when_reported;
  Worker* running = nullptr;
  // Reads the status text while the worker is held in its send_message, which proves that the
  // status dialog is still up when the result arrives. The pointer is set before the worker
  // starts, so it is not null here.
  main.on_message(kGetResult, [&](uintptr_t w, intptr_t) {
    last_result = static_cast<intptr_t>(w);
    status_when_reported = running->get_text(kStatusText);
    return intptr_t{0};
  });
  intptr_t status_result = 0;
  // Posted before main.do_modal, since that call does not return until the main dialog ends; the
  // function waits in the queue until the loop runs.
  post_to_gui_thread([&] {
    Worker status(kStatusEnglish, [&](Worker& d) {
      d.set_window_text("Halwick");
      d.set_text(kStatusText, "Applying the parameters.");
      message_box(&d, "Set of configurations has been completed.", "Halwick",
                  MB_ICONINFORMATION | MB_TOPMOST);
      d.owner()->send_message(kGetResult, 2, 0);
      // The worker's OK command is what ends the status dialog, and IDOK becomes the result of its
      // do_modal.
      d.send_message(WM_COMMAND, make_wparam(IDOK, BN_CLICKED), 0);
    });
    running = &status;
    status_result = status.do_modal();  // no parent: owned by the running main dialog
    EXPECT_EQ(status.owner(), &main);
    // Without this the outer do_modal would never return and the test would hang.
    main.end_dialog(IDOK);
  });
  EXPECT_EQ(main.do_modal(), IDOK);
  EXPECT_EQ(status_result, IDOK);
  EXPECT_EQ(last_result, 2);
  EXPECT_EQ(status_when_reported, "Applying the parameters.");
  ASSERT_EQ(responder.boxes().size(), 1u);
  EXPECT_EQ(responder.boxes()[0].caption, "Halwick");
  EXPECT_EQ(responder.boxes()[0].flags, MB_ICONINFORMATION | MB_TOPMOST);
  // The status dialog is gone by now, so the pointer serves only as an address to compare and must
  // not be followed.
  EXPECT_EQ(responder.boxes()[0].owner, running);
}

TEST_F(ModalTest, ResponderAnswersFromItsScriptAndFailsOnAnUnexpectedBox) {
  MessageBoxResponder responder;
  // Answers are used in the order they were scripted: the same question gets Cancel first and OK
  // second.
  responder.expect("Apply Configuration?", IDCANCEL).expect("Apply Configuration?", IDOK);
  const uint32_t ask = MB_OKCANCEL | MB_ICONQUESTION | MB_DEFBUTTON2 | MB_TOPMOST;
  EXPECT_EQ(message_box(nullptr, "Apply Configuration?", "Halwick", ask), IDCANCEL);
  EXPECT_EQ(message_box(nullptr, "Apply Configuration?", "Halwick", ask), IDOK);
  int answer = 0;
  // This macro turns the responder's failure into the expected outcome. It catches only failures
  // raised on the current thread, so the box is opened here and not from a worker.
  EXPECT_NONFATAL_FAILURE(
      answer = message_box(nullptr, "Failed to get configuration.", "Halwick", MB_ICONERROR),
      "unexpected message box: \"Failed to get configuration.\"");
  EXPECT_EQ(answer, IDCANCEL);
  // The unexpected box is recorded along with the two scripted ones.
  EXPECT_EQ(responder.boxes().size(), 3u);
  // MB_OKCANCEL 0x1, MB_ICONQUESTION 0x20, MB_DEFBUTTON2 0x100 and MB_TOPMOST 0x40000 add up to
  // this value.
  EXPECT_EQ(responder.boxes()[0].flags, 0x40121u);
}

TEST_F(ModalTest, WorkerCanEndItsDialogWithAResultDirectly) {
  Worker init(kStatusEnglish, [](Worker& d) {
    d.set_text(kStatusText, "Loading the parameters.");
    // Ends the dialog without a command; the negative result must come through do_modal unchanged.
    d.end_dialog(-2);
  });
  EXPECT_EQ(init.do_modal(), -2);
  EXPECT_EQ(init.owner(), nullptr) << "at start-up no dialog owns it";
}

TEST_F(ModalTest, StatusDialogRefusesEveryClosePathWhileItsWorkerRuns) {
  // Holds the worker back until the GUI thread has tried each way of closing, so that the worker's
  // own OK cannot be what closed the dialog too early.
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  Worker status(kStatusEnglish, [&](Worker& d) {
    released.wait();
    d.send_message(WM_COMMAND, make_wparam(IDOK, BN_CLICKED), 0);
  });
  bool open_after_attempts = false;
  status.on_running = [&] {
    QWidget* w = status.window();
    QTest::keyClick(w, Qt::Key_Escape);
    QTest::keyClick(w, Qt::Key_Return);
    w->close();  // the close box and Alt+F4
    status.send_message(WM_CLOSE);
    status.send_message(WM_COMMAND, make_wparam(IDCANCEL, BN_CLICKED), 0);
    // Lets anything the attempts have queued take effect before the visibility is read.
    QCoreApplication::processEvents();
    open_after_attempts = status.is_window_visible();
    // Must come last: once released, the worker ends the dialog. If it were left out, the worker
    // would wait forever and do_modal with it.
    release.set_value();
  };
  EXPECT_EQ(status.do_modal(), IDOK);
  EXPECT_TRUE(open_after_attempts);
}

// The worker makes two more calls after ending its dialog. The message has to reach the handler,
// giving 5 + 2 = 7, and the text has to be readable, both before do_modal returns.
TEST_F(ModalTest, WorkerGoingOnAfterEndingItsDialogIsServedBeforeDoModalReturns) {
  intptr_t late_answer = -1;
  std::string late_text;
  Worker status(kStatusEnglish, [&](Worker& d) {
    d.set_text(kStatusText, "Loading the parameters.");
    d.send_message(WM_COMMAND, make_wparam(IDOK, BN_CLICKED), 0);
    // The modal loop has been told to end; the calls still get their answers.
    late_answer = d.send_message(kGetResult, 5, 0);
    late_text = d.get_text(kStatusText);
  });
  status.on_message(kGetResult, [](uintptr_t w, intptr_t) { return static_cast<intptr_t>(w + 2); });
  EXPECT_EQ(status.do_modal(), IDOK);
  EXPECT_EQ(late_answer, 7);
  EXPECT_EQ(late_text, "Loading the parameters.");

  std::atomic<intptr_t> after{-1};
  std::thread t([&] { after = status.send_message(kGetResult, 5, 0); });
  // The GUI thread has to keep serving calls while the other thread waits for its answer; going
  // straight to join could leave both waiting. The start value -1 differs from both 0 and the
  // handler's 7, so any answer ends the wait.
  wait_serving_calls([&] { return after != -1; });
  t.join();
  EXPECT_EQ(after.load(), 0) << "a dialog that has ended answers nothing";
}

// 0x410 and 0x413 have no handler and give 0. The same handler answers on the GUI thread (1 + 2 =
// 3) and for another thread (40 + 2 = 42).
TEST_F(ModalTest, MessagesWithoutAHandlerAnswerZeroAndHandlersAnswerTheirResult) {
  Dialog page(kPageEnglish);
  ASSERT_TRUE(page.create(nullptr));
  page.on_message(0x412, [](uintptr_t w, intptr_t l) { return static_cast<intptr_t>(w + l); });
  EXPECT_EQ(page.send_message(0x412, 1, 2), 3);
  EXPECT_EQ(page.send_message(0x410), 0);
  EXPECT_EQ(page.send_message(0x413, 1, 1), 0);
  std::atomic<intptr_t> from_worker{-1};
  std::thread t([&] { from_worker = page.send_message(0x412, 40, 2); });
  wait_serving_calls([&] { return from_worker != -1; });
  t.join();
  EXPECT_EQ(from_worker.load(), 42);
}

// Keys reach the page's pre-translation first, then its parent's, then the dialog's own
// handling: Esc cancels and Enter presses the default button of the top dialog.
class KeyPage : public Dialog {
 public:
  KeyPage(std::vector<std::string>& log) : Dialog(kPageEnglish), log_(log) {}

 protected:
  bool pre_translate_message(const Message& m) override {
    // QTest sends a separate press of Shift for a shifted key; skipping it leaves one entry for
    // each key clicked.
    if (m.message == WM_KEYDOWN && m.wparam != VK_SHIFT)
      log_.push_back("page " + std::to_string(m.wparam) + (m.shift ? "+shift" : ""));
    // False passes the key on, which is how it gets to the parent's pre-translation.
    return false;
  }

 private:
  std::vector<std::string>& log_;
};

// Writes to the same log as the page, so the log shows the order across both dialogs. Its command
// handlers only record and do not end the dialog, which keeps it open for the next key.
class KeyMain : public Dialog {
 public:
  KeyMain(std::vector<std::string>& log) : Dialog(kMainEnglish), log_(log) {
    on_command(IDCANCEL, BN_CLICKED, [this] { log_.push_back("cancel"); });
    on_command(IDOK, BN_CLICKED, [this] { log_.push_back("ok"); });
    on_command(kApply, BN_CLICKED, [this] { log_.push_back("apply"); });
  }
  bool swallow_escape = false;

 protected:
  bool pre_translate_message(const Message& m) override {
    if (m.message != WM_KEYDOWN || m.wparam == VK_SHIFT) return false;
    log_.push_back("main " + std::to_string(m.wparam));
    // True consumes the key: it is logged, but the dialog's own Esc handling does not follow and
    // no "cancel" appears.
    return swallow_escape && m.wparam == VK_ESCAPE;
  }

 private:
  std::vector<std::string>& log_;
};

TEST_F(ModalTest, KeysPassPreTranslationFromPageToMainThenTheDialogsKeys) {
  // Declared before both dialogs because they hold references to it and are destroyed first.
  std::vector<std::string> log;
  KeyMain main(log);
  ASSERT_TRUE(main.create(nullptr));
  KeyPage page(log);
  ASSERT_TRUE(page.create(&main));
  main.show_window(true);
  page.show_window(true);

  QTest::keyClick(page.control(kHost), Qt::Key_Tab, Qt::ShiftModifier);
  EXPECT_EQ(log, (std::vector<std::string>{"page 9+shift", "main 9"}));

  log.clear();
  QTest::keyClick(page.control(kHost), Qt::Key_Escape);
  EXPECT_EQ(log, (std::vector<std::string>{"page 27", "main 27", "cancel"}));

  log.clear();
  main.swallow_escape = true;
  // The focus is in the main dialog's own tree, so the page does not see this key.
  QTest::keyClick(main.control(kTree), Qt::Key_Escape);
  EXPECT_EQ(log, (std::vector<std::string>{"main 27"}));

  log.clear();
  QTest::keyClick(page.control(kHost), Qt::Key_Return);
  EXPECT_EQ(log, (std::vector<std::string>{"page 13", "main 13", "ok"}));

  log.clear();
  // kNotes has ES_WANTRETURN and takes Enter as a line break; kLog is multi-line without that
  // style, so its Enter goes on to the default button. Pre-translation sees both keys, but only
  // the second gives "ok".
  QTest::keyClick(page.control(kNotes), Qt::Key_Return);
  QTest::keyClick(page.control(kLog), Qt::Key_Return);
  EXPECT_EQ(page.get_text(kNotes), "\r\n") << "a multi-line edit that wants returns keeps them";
  EXPECT_EQ(log, (std::vector<std::string>{"page 13", "main 13", "page 13", "main 13", "ok"}));

  log.clear();
  QTest::keyClick(main.control(kApply), Qt::Key_Return);
  EXPECT_EQ(log, (std::vector<std::string>{"main 13", "apply"}))
      << "Enter presses the focused button";
}

}  // namespace
