#include "server/desktop/tray_service.h"

#include <QCoreApplication>
#include <QMetaEnum>
#include <QSignalSpy>
#include <QTranslator>

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

using Entry = TrayService::Entry;

// A tray that keeps what it is told and shows the menu the interface describes.
class MenuTray final : public TrayService {
public:
  void setVersion(const QString &version) override { m_state.version = version; }
  void setUpdatesEnabled(bool enabled) override { m_state.updatesEnabled = enabled; }
  void setAvailableUpdate(const QString &version) override { m_state.availableUpdate = version; }
  void show() override {}
  void hide() override {}

  // Each entry as its text, "-" for a separator, in brackets when disabled.
  std::vector<std::string> texts() const {
    std::vector<std::string> result;
    for (const MenuEntry &entry : menu(m_state)) {
      std::string text = entry.entry == Entry::Separator ? "-" : entry.text.toStdString();
      result.push_back(entry.enabled ? text : "[" + text + "]");
    }
    return result;
  }

private:
  MenuState m_state;
};

// Marks every text it is asked for with its context, so untranslated texts stand out.
class MarkingTranslator final : public QTranslator {
public:
  QString translate(const char *context, const char *sourceText, const char *, int) const override {
    return u"%1|%2"_s.arg(QString::fromUtf8(context), QString::fromUtf8(sourceText));
  }
  bool isEmpty() const override { return false; }
};

} // namespace

TEST(TrayServiceTest, MenuTextsAndTheUpdateEntry) {
  MenuTray tray;
  EXPECT_EQ(tray.texts(), (std::vector<std::string>{"Toggle Orvanta", "[Orvanta]", "-", "About Orvanta",
                                                    "Settings\u2026", "-", "Sponsor Orvanta", "Join the Discord",
                                                    "Follow on X", "-", "Quit Orvanta"}));

  tray.setVersion(u"v1.4.0 [abc123]"_s);
  tray.setUpdatesEnabled(true);
  struct Step {
    QString available;
    std::string entry;
  };
  for (const Step &step : {Step{{}, "Check for Updates\u2026"}, Step{u"1.5.0"_s, "Update Available: 1.5.0"},
                           Step{{}, "Check for Updates\u2026"}}) {
    tray.setAvailableUpdate(step.available);
    const std::vector<std::string> texts = tray.texts();
    ASSERT_EQ(texts.size(), 12u);
    EXPECT_EQ(texts[1], "[Orvanta v1.4.0 [abc123]]");
    EXPECT_EQ(texts[4], step.entry) << "after the version " << step.available.toStdString();
    EXPECT_EQ(texts[5], "Settings\u2026");
  }
}

TEST(TrayServiceTest, EveryTextIsTranslatedInTheTrayContext) {
  MarkingTranslator translator;
  QCoreApplication::installTranslator(&translator);
  const auto entries = TrayService::menu({.version = u"v1"_s, .updatesEnabled = true, .availableUpdate = u"2.0"_s});
  const auto checking = TrayService::menu({.updatesEnabled = true});
  QCoreApplication::removeTranslator(&translator);

  std::vector<std::string> texts;
  for (const auto &entry : entries) {
    if (entry.entry != Entry::Separator && entry.entry != Entry::Title)
      texts.push_back(entry.text.toStdString());
  }
  texts.push_back(checking[4].text.toStdString());
  EXPECT_EQ(texts, (std::vector<std::string>{
                       "TrayService|Toggle Orvanta", "TrayService|About Orvanta", "TrayService|Update Available: 2.0",
                       "TrayService|Settings\u2026", "TrayService|Sponsor Orvanta", "TrayService|Join the Discord",
                       "TrayService|Follow on X", "TrayService|Quit Orvanta", "TrayService|Check for Updates\u2026"}));
}

TEST(TrayServiceTest, ChoosingAnEntryRaisesItsSignal) {
  MenuTray tray;
  std::vector<std::string> raised;
  QObject::connect(&tray, &TrayService::toggleRequested, [&] { raised.push_back("toggle"); });
  QObject::connect(&tray, &TrayService::openSettingsRequested,
                   [&](const QString &tab) { raised.push_back("settings '" + tab.toStdString() + "'"); });
  QObject::connect(&tray, &TrayService::checkForUpdatesRequested, [&] { raised.push_back("updates"); });
  QObject::connect(&tray, &TrayService::openLinkRequested,
                   [&](TrayService::Link link) { raised.push_back("link " + std::to_string(int(link))); });
  QObject::connect(&tray, &TrayService::quitRequested, [&] { raised.push_back("quit"); });

  for (Entry entry : {Entry::Toggle, Entry::Title, Entry::Separator, Entry::About, Entry::Update, Entry::Settings,
                      Entry::Sponsor, Entry::Discord, Entry::Follow, Entry::Quit})
    tray.choose(entry);
  EXPECT_EQ(raised, (std::vector<std::string>{"toggle", "settings 'about'", "updates", "settings ''", "link 0",
                                              "link 1", "link 2", "quit"}));
}

TEST(TrayServiceTest, LinkValuesAreKnownToTheMetaObjectSystem) {
  const QMetaEnum links = QMetaEnum::fromType<TrayService::Link>();
  ASSERT_EQ(links.keyCount(), 3);
  EXPECT_EQ(links.keyToValue("Sponsor"), 0);
  EXPECT_EQ(links.keyToValue("Discord"), 1);
  EXPECT_EQ(links.keyToValue("Follow"), 2);
  // A spy reads the argument through the meta-type system, as a queued connection does.
  MenuTray tray;
  QSignalSpy spy(&tray, &TrayService::openLinkRequested);
  tray.choose(Entry::Follow);
  ASSERT_EQ(spy.count(), 1);
  EXPECT_EQ(spy.at(0).at(0).value<TrayService::Link>(), TrayService::Link::Follow);
}
