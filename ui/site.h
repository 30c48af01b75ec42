#pragma once

namespace kovit::ui {

// The maker's web site, opened by the link label. The maker's own address is not known
// yet; a reserved documentation domain stands in until it is.
inline constexpr const char* SiteAddress = "https://example.com/";
inline constexpr const char* kSiteHostName = "example.com";

}  // namespace kovit::ui
