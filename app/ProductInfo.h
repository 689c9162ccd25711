// What the program says about itself and its maker: version, author, rights notice and the
// maker's addresses. The About box shows them; the missing-picture message of the chip
// selection ends with MakerSiteAddress.
#pragma once

#include <string_view>

namespace kestrin {

inline constexpr std::string_view ProgramVersion = "2.0";
inline constexpr std::string_view AuthorLine = "Авторы: команда Kestrin";
inline constexpr std::string_view RightsNotice = "© 2026 Kestrin";

// The maker's web site as people type it, and as a browser opens it.
inline constexpr std::string_view MakerSiteAddress = "www.tolvane.example";
inline constexpr std::string_view MakerSiteUrl = "https://www.tolvane.example/";

// The product page of the Tolvane serial-to-I2C bridge on the maker's site.
inline constexpr std::string_view BridgeProductUrl = "https://www.tolvane.example/bridge/";

// The maker's help bot on the messenger service: its handle and its web page.
inline constexpr std::string_view BotHandle = "@TolvaneHelpBot";
inline constexpr std::string_view BotPageUrl = "https://messenger.example/TolvaneHelpBot";

} // namespace kestrin
