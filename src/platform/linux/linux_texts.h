#pragma once

// The English texts that speak of the Mac (System Settings, Mission Control, the Accessibility
// privacy pane, Spaces) in words that fit a Linux desktop. They are a text catalog keyed by the
// built-in English text, like a translation: the sources keep one English text per message.
//
// The X11 row of the backend table names this catalog as its desktop's wording, and the
// composition installs it once the X11 desktop is connected. A translation catalog for Linux would
// carry these keys too.

#include <memory>

#include "model/localization.h"

namespace stowmere {

// The Linux wording, and nothing for every other text (which then stays English).
std::shared_ptr<const TextCatalog> linuxTextCatalog();

// installTextCatalog(linuxTextCatalog()).
void installLinuxTexts();

}  // namespace stowmere
