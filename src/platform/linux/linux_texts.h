#pragma once

// The English texts that speak of the Mac (System Settings, Mission Control, the Accessibility
// privacy pane, Spaces) in words that fit a Linux desktop. They are a text catalog keyed by the
// built-in English text, like a translation: the sources keep one English text per message.
//
// Call installLinuxTexts() once in the composition root when running on Linux (in main, before
// any text is produced). A translation catalog for Linux would carry these keys too.

#include <memory>

#include "model/localization.h"

namespace stowmere {

// The Linux wording, and nothing for every other text (which then stays English).
std::shared_ptr<const TextCatalog> linuxTextCatalog();

// installTextCatalog(linuxTextCatalog()).
void installLinuxTexts();

}  // namespace stowmere
