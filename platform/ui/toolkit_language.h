#pragma once
// The toolkit's own texts (the OK/Cancel of message boxes, the folder chooser's labels) in the
// interface's language, from the translations installed with Qt.
#include "platform/resource_types.h"

namespace platform::ui {

// Loads the toolkit's texts for `language` (English needs none) in place of those loaded before;
// false when that language's translation is not installed, and the toolkit then stays English.
bool use_toolkit_language(resources::Language language);

}  // namespace platform::ui
