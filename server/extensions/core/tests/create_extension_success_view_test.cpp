// The page after creating an extension: its title and folder, and its folder openers.
#include "server/extensions/core/create_extension_success_view_host.h"

#include "server/config/keybind_manager.h"
#include "server/views/action_panel_view.h"
#include "server/views/view_command.h"

#include "tests/support/system/system_fixture.h"

#include "tests/support/log_capture.h"
#include "tests/support/root/test_root_items.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using namespace systemtest;
using testsupport::TestApplication;
using testsupport::TestApplicationTraits;

// Title and folder carry characters that mean something to Markdown, to the shell or to
// QString::arg(), and each must come out as plain text.
TEST(CreateExtensionSuccessViewHost, TitleAndFolderReadLiterally) {
  // The "%2" in the title would be replaced by a later argument if the page were filled in by
  // chained arg() calls.
  const QString markdown = CreateExtensionSuccessViewHost::pageMarkdown(
      QStringLiteral("My *great* [ext] %2"), QStringLiteral("/home/me/it's `a` #dir_x"));
  EXPECT_TRUE(markdown.contains(u"# Extension successfully created\n"));
  // The folder contains single backticks, so its code span is fenced by double ones with a space
  // inside each end. In the title, the asterisks, brackets and percent sign get a backslash.
  EXPECT_TRUE(markdown.contains(u"Your new extension My \\*great\\* \\[ext\\] \\%2 has been successfully created at "
                                u"`` /home/me/it's `a` #dir_x ``."))
      << markdown.toStdString();
  // A quote in the folder cannot end the quoted word of the cd line.
  EXPECT_TRUE(markdown.contains(u"```bash\ncd '/home/me/it'\\''s `a` #dir_x'\nnpm install\nnpm run dev\n```\n"))
      << markdown.toStdString();
  // Guards against the misspelling with a single "s".
  EXPECT_FALSE(markdown.contains(u"succesfully"));
}

TEST(CreateExtensionSuccessViewHost, OneActionPerFolderOpener) {
  // Zero openers is a case of its own: the panel must still have its one section, only without
  // actions.
  for (const int openers : {0, 1, 2}) {
    SCOPED_TRACE(openers);
    SystemFixture bench;
    std::vector<ApplicationPtr> apps;
    for (int i = 0; i < openers; ++i)
      apps.push_back(testsupport::app(QStringLiteral("files%1").arg(i), QStringLiteral("Files %1").arg(i)));
    // Folders are looked up under this MIME type, so these become the applications offered for the
    // project folder.
    bench.database->mimeOpeners[QStringLiteral("inode/directory")] = apps;
    auto *view = new CreateExtensionSuccessViewHost(QStringLiteral("Ext"), bench.root() / "ext");
    bench.navigation->pushView(view);
    EXPECT_EQ(view->qmlProperties().value(QStringLiteral("markdown")).toString(), view->markdown());
    auto *list = qobject_cast<ActionListView *>(view->actionPanelView());
    ASSERT_TRUE(list);
    const ActionPanelState *panel = list->state();
    ASSERT_TRUE(panel);
    ASSERT_EQ(panel->sections().size(), 1u);
    std::vector<std::string> expected;
    for (int i = 0; i < openers; ++i)
      expected.push_back("Open in Files " + std::to_string(i));
    EXPECT_EQ(SystemFixture::titles(*panel), expected);
    if (openers == 2) {
      const std::string folder = (bench.root() / "ext").string();
      // The index counts from zero: 1 picks the second action, so "files1" must be launched with
      // the project folder, and nothing else.
      bench.navigation->executeAction(SystemFixture::bound(*panel, 1));
      QCoreApplication::processEvents(); // an action of the view's own panel runs on the next turn
      EXPECT_EQ(bench.database->calls, std::vector<std::string>{"launch files1 [" + folder + "]"});
    }
  }
}

} // namespace
