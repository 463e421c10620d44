/*
 * Runs the folder browser and the help opener on the GUI thread, whichever thread asks, and hands
 * the result back to the caller. Each service has one hook in a function-local static; when it is
 * set it answers in place of the desktop, and when it is empty Qt's dialog or URL opener is used.
 */
#include "platform/ui/shell_hooks.h"

#include <QDesktopServices>
#include <QFileDialog>
#include <QFileInfo>
#include <QUrl>

#include "platform/ui/dialog.h"
#include "platform/ui/gui_thread.h"

namespace platform::ui {
namespace {

FolderHook& folder_hook() {
  static FolderHook h;
  return h;
}

HelpHook& help_hook() {
  static HelpHook h;
  return h;
}

}  // namespace

std::optional<std::string> browse_for_folder(const FolderRequest& request) {
  std::optional<std::string> picked;
  call_on_gui_thread([&]() -> intptr_t {
    if (folder_hook()) {
      picked = folder_hook()(request);
      return 0;
    }
    const QString dir = QFileDialog::getExistingDirectory(
        request.owner != nullptr ? request.owner->window() : nullptr,
        QString::fromStdString(request.title), QString::fromStdString(request.initial));
    // getExistingDirectory reports a cancel as an empty string, so picked then stays without a
    // value.
    if (!dir.isEmpty()) picked = dir.toStdString();
    return 0;
  });
  return picked;
}

FolderHook set_folder_hook(FolderHook hook) {
  FolderHook previous = std::move(folder_hook());
  folder_hook() = std::move(hook);
  return previous;
}

bool open_help(const std::string& path) {
  return call_on_gui_thread([&]() -> intptr_t {
           if (path.empty()) return 0;
           if (help_hook()) return help_hook()(path) ? 1 : 0;
           // A missing file is the viewer's to report, as it is for any file it is given.
           const QFileInfo file(QString::fromStdString(path));
           // A relative path is resolved against the current directory first, because a file URL
           // needs the full path.
           return QDesktopServices::openUrl(QUrl::fromLocalFile(file.absoluteFilePath())) ? 1 : 0;
         }) != 0;
}

HelpHook set_help_hook(HelpHook hook) {
  HelpHook previous = std::move(help_hook());
  help_hook() = std::move(hook);
  return previous;
}

}  // namespace platform::ui
