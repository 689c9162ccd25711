// Addresses and names of the product, kept in one place: the About box and the
// missing-picture message use them. Texts are UTF-8.
#pragma once

#include <QtGlobal> // QT_TRANSLATE_NOOP: the author line is translated with the About box

#include "KestrinVersion.h" // ProgramVersion

namespace kestrin {

inline constexpr char AuthorLine[] = QT_TRANSLATE_NOOP("AboutBox", "Авторы: команда Kestrin");
inline constexpr char RightsNotice[] = "© 2026 Kestrin";

// The maker's web site as people type it, and as a browser opens it.
inline constexpr char MakerSiteAddress[] = "www.tolvane.example";
inline constexpr char MakerSiteUrl[] = "https://www.tolvane.example/";

// The product page of the Tolvane serial-to-I2C bridge on the maker's site.
inline constexpr char BridgeProductUrl[] = "https://www.tolvane.example/bridge/";

// The maker's help bot on the messenger service: its handle and its web page.
inline constexpr char BotHandle[] = "@TolvaneHelpBot";
inline constexpr char BotPageUrl[] = "https://messenger.example/TolvaneHelpBot";

} // namespace kestrin
