// The dictation styles: how the rewrite turns dictated text into finished text (name,
// instructions, rewriting model, the applications that choose the style), with one style that
// may be the default, kept in "dictation-styles.json" in the data directory. Ids and application
// ids are compared byte for byte. Lives on the GUI thread.
//
// A change whose save fails is undone: the store then holds what the file holds, and the change
// reports false (an empty id from add), so the form that made it can say that it failed.
#pragma once

#include "server/dictation/dictation_record.h"

#include <QObject>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class DictationStyles : public QObject {
  Q_OBJECT

public:
  // Members in file order, all always written.
  struct Style {
    std::string id{}; // a random UUID, lower case, without braces; given by add
    std::string name{};
    std::string instructions{};
    std::string model{}; // "<provider id>:<model id>"
    std::vector<std::string> apps{};
  };
  struct Root {
    std::vector<Style> styles{}; // in the order they were added
    std::optional<std::string> defaultStyle{};
  };

  explicit DictationStyles(std::filesystem::path path, QObject *parent = nullptr);

  const std::vector<Style> &styles() const { return m_file.value.styles; }
  const std::optional<std::string> &defaultStyle() const { return m_file.value.defaultStyle; }
  const Style *find(std::string_view id) const;
  const Style *findByName(std::string_view name) const;
  // The first style that lists the application.
  const Style *findByApp(std::string_view appId) const;
  // The style of a dictation in this application: the first that lists it, else the default
  // (which may name no style), else none.
  const Style *styleFor(std::optional<std::string_view> appId) const;
  bool isDefault(std::string_view id) const;

  // Appends the style under a new id and returns that id; empty when it was not saved.
  std::string add(Style style);
  // Replaces the members of the stored style with the same id, in its place.
  bool update(Style style);
  // Removes every style with the id, and the default when it named it.
  bool remove(std::string_view id);
  // Makes an existing style the default, or clears the default when no id is given.
  bool setDefaultStyle(std::optional<std::string_view> id);

signals:
  void changed();

private:
  // Saves the changed styles and announces them; else puts `before` back and returns false.
  bool commit(Root before);

  dictation::DictationRecord<Root> m_file;
};

std::expected<void, std::string> readStoreJson(const std::string &text, DictationStyles::Root &value);
std::expected<void, std::string> writeStoreJson(const DictationStyles::Root &value, std::string &out);
