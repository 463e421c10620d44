/*
 * Keeps at most one Qt translator installed, removing the previous one before it looks for the
 * next.
 */
#include "platform/ui/toolkit_language.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>
#include <memory>

namespace platform::ui {

bool use_toolkit_language(resources::Language language) {
  static std::unique_ptr<QTranslator> loaded;
  if (loaded) {
    QCoreApplication::removeTranslator(loaded.get());
    loaded.reset();
  }
  if (language != resources::Language::Japanese) return true;
  auto translator = std::make_unique<QTranslator>();
  if (!translator->load(QStringLiteral("qtbase_ja"),
                        QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
    return false;
  }
  // Qt does not take ownership of an installed translator, so `loaded` must keep it alive until it
  // is removed.
  QCoreApplication::installTranslator(translator.get());
  loaded = std::move(translator);
  return true;
}

}  // namespace platform::ui
