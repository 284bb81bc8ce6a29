/*
 * Checks how a link written in a page becomes a full path, and how paths and links are taken
 * apart. The link table runs through one parameterized test, a row at a time, so a failure names
 * its own case; the part helpers are checked directly. Both work on strings alone, with no page
 * loaded.
 */
#include <gtest/gtest.h>

#include "html/htmlpath.h"
#include "support/case_names.h"

namespace eb::html {
namespace {

struct ExpandCase {
    // Full path of the page holding the link; its folder is the base for relative links, and its
    // separator style carries over to the result.
    const char* document;
    const char* link;
    const char* expected;
};

class ExpandLinkTest : public ::testing::TestWithParam<ExpandCase> {};

TEST_P(ExpandLinkTest, JoinsAndFolds) {
    const ExpandCase& c = GetParam();
    EXPECT_EQ(ExpandLink(c.document, c.link), c.expected);
}

// From d:\run\a.htm, "../../../x.htm" climbs past the root, so the surplus ".." are dropped,
// giving d:\x.htm. A leading backslash keeps only the document's drive. Bare fragments and links
// with a web or mail scheme come back unchanged.
INSTANTIATE_TEST_SUITE_P(
    Links, ExpandLinkTest,
    ::testing::Values(ExpandCase{"d:\\run\\pages\\a.htm", "b.htm", "d:\\run\\pages\\b.htm"},
                      ExpandCase{"d:\\run\\pages\\a.htm", "../pics/x.gif", "d:\\run\\pics\\x.gif"},
                      ExpandCase{"d:\\run\\pages\\a.htm", "./sub/./c.htm#top", "d:\\run\\pages\\sub\\c.htm#top"},
                      ExpandCase{"d:\\run\\a.htm", "../../../x.htm", "d:\\x.htm"},
                      ExpandCase{"d:\\run\\a.htm", "\\root.htm", "d:\\root.htm"},
                      ExpandCase{"d:\\run\\a.htm", "e:\\other\\z.htm", "e:\\other\\z.htm"},
                      ExpandCase{"d:\\run\\a.htm", "#anchor", "#anchor"},
                      ExpandCase{"d:\\run\\a.htm", "http://example.org/x", "http://example.org/x"},
                      ExpandCase{"d:\\run\\a.htm", "mailto:a@b.c", "mailto:a@b.c"},
                      ExpandCase{"d:\\run\\a.htm", "my%20page.htm", "d:\\run\\my page.htm"},
                      ExpandCase{"d:\\run\\a.htm", "  spaced.htm ", "d:\\run\\spaced.htm"},
                      ExpandCase{"d:\\run\\a.htm", "file:///d:/run/f.htm", "d:\\run\\f.htm"},
                      ExpandCase{"/tmp/book/a.htm", "b/c.htm", "/tmp/book/b/c.htm"},
                      ExpandCase{"/tmp/book/a.htm", "../x.htm", "/tmp/x.htm"}),
    [](const ::testing::TestParamInfo<ExpandCase>& i) { return testsupport::CaseName(i.param.link, i.index, true); });

TEST(PathParts, SchemeFragmentAndExtension) {
    EXPECT_TRUE(HasScheme("printhtml:page.htm"));
    EXPECT_TRUE(HasScheme("http://x"));
    EXPECT_FALSE(HasScheme("d:\\run\\a.htm"));  // a drive letter is no scheme
    EXPECT_FALSE(HasScheme("page.htm"));
    EXPECT_EQ(FragmentOf("a.htm#x"), "x");
    EXPECT_EQ(StripFragment("a.htm#x"), "a.htm");
    EXPECT_EQ(ExtensionOf("d:\\run\\Pic.JPEG"), ".jpeg");
    // The dot in "run.d" belongs to a folder, so only the last path component counts.
    EXPECT_EQ(ExtensionOf("d:\\run.d\\noext"), "");
    // The trailing separator stays, so a file name can be appended directly.
    EXPECT_EQ(FolderOf("d:\\run\\a.htm"), "d:\\run\\");
}

}  // namespace
}  // namespace eb::html
