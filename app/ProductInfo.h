// Addresses and names of the product, kept in one place: the About box and the
// missing-picture message use them.
#pragma once

namespace kestrin {

inline constexpr char MakerSiteAddress[] = "www.tolvane.example";
inline constexpr char MakerSiteUrl[] = "https://www.tolvane.example/";

} // namespace kestrin
