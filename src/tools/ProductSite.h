// The product's web address, as the tools print it on stills and end cards.
#pragma once

namespace ProductSite {

inline constexpr char webAddress[] = "glowhook.app";

} // namespace ProductSite
