// Facts about the product that texts and requests of the program name: its name and the addresses
// of the maker's pages.
#pragma once

namespace product {
inline constexpr const char16_t* kName = u"Orvane";
inline constexpr const char16_t* kMakerName = u"Kestrune";
inline constexpr const char16_t* kHomePage = u"https://orvane.example/";
// The contact page; the footer of engine failures adds the query "s=Bug/Need+Assistance".
inline constexpr const char16_t* kContactPage = u"https://orvane.example/contact";
// The dynamic-help page and the page for asking a question.
inline constexpr const char16_t* kHelpPage = u"https://orvane.example/help.php";
inline constexpr const char16_t* kAskQuestionPage = u"https://orvane.example/contactus.php";
// The online documentation of this version, the support page and the page of what is new.
inline constexpr const char16_t* kOnlineHelpPage = u"https://orvane.example/help/v18/";
inline constexpr const char16_t* kSupportPage = u"https://orvane.example/support";
// The address internal-error messages ask the user to write to.
inline constexpr const char16_t* kSupportEmail = u"support@orvane.example";
inline constexpr const char16_t* kWhatsNewPage = u"https://orvane.example/whatsnew";
// The web site of the outside style-sheet editor the Validate menu can hand style sheets to.
inline constexpr const char16_t* kTopStylePage = u"https://topstyle.example/";
// The web site of the maker of the outside text editor the Tools menu can hand documents to.
inline constexpr const char16_t* kUltraEditPage = u"https://www.ultraedit.example/";
// The maker's support forum.
inline constexpr const char16_t* kSupportForumPage = u"https://orvane.example/forum";
// Public pages of the web standards and accessibility guidelines the Help menu links to.
inline constexpr const char16_t* kHtml5SpecPage = u"https://www.w3.org/TR/html5/";
inline constexpr const char16_t* kCssHomePage = u"https://www.w3.org/Style/CSS/";
inline constexpr const char16_t* kXhtml11SpecPage = u"https://www.w3.org/TR/xhtml11/";
// The W3C's specifications of HTML 4.01, XHTML 1.0, CSS 2.1 and CSS level 1.
inline constexpr const char16_t* kHtml401SpecPage = u"https://www.w3.org/TR/html401/";
inline constexpr const char16_t* kXhtml10SpecPage = u"https://www.w3.org/TR/xhtml1/";
inline constexpr const char16_t* kCss21SpecPage = u"https://www.w3.org/TR/CSS21/";
inline constexpr const char16_t* kCss1SpecPage = u"https://www.w3.org/TR/CSS1/";
inline constexpr const char16_t* kWcag20Page = u"https://www.w3.org/TR/WCAG20/";
inline constexpr const char16_t* kWcag10Page = u"https://www.w3.org/TR/WCAG10/";
// The description of WCAG 2.0 failure technique F25 (a title that does not identify its page).
inline constexpr const char16_t* kWcagF25Page = u"https://www.w3.org/TR/WCAG20-TECHS/F25.html";
inline constexpr const char16_t* kSection508Page = u"https://www.section508.gov/?source=Tarnwick";
inline constexpr const char16_t* kPhpCheckerPage = u"https://orvane.example/php-checker";
// The edition the program is (the quick update check names it, in lower case).
inline constexpr const char16_t* kEditionWord = u"Professional";
// The title the splash screen shows, and the maker's rights notice under it.
inline constexpr const char16_t* kSplashTitle = u"Orvane Professional 2018 (v18.0400)";
inline constexpr const char16_t* kRightsNotice = u"Copyright \u00A9 Kestrune. All rights reserved.";
// The help file beside the executable.
inline constexpr const char16_t* kHelpFile = u"/Documentation/dizurezoziri.voz";
// The version texts of the program, as its version information reports them.
inline constexpr const char16_t* kVersionText = u"18.0400";
// The version year of the product.
inline constexpr const char16_t* kVersionYear = u"2018";
inline constexpr const char16_t* kFileVersion = u"18.4.0.0";
inline constexpr const char16_t* kProductVersion = u"18.4.0.0";
inline constexpr const char16_t* kFileDescription = u"Orvane web document editor";
inline constexpr const char16_t* kInternalName = u"orvane";
inline constexpr const char16_t* kOriginalFileName = u"orvane";
}  // namespace product
