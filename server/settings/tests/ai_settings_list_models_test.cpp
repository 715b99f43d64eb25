// The replacement rules of the AI provider lists: which signals a new row list turns into, and
// the roles every row answers.
#include "server/settings/ai_settings_list_models.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

using namespace Qt::StringLiterals;

// Rows made from the same arguments are equal field by field, which the identical case relies on;
// fields not set here keep their defaults.
AIProviderModelRow modelRow(const QString &id, double progress = -1, const QString &status = u"absent"_s) {
  AIProviderModelRow row;
  row.modelId = id;
  row.name = id.toUpper();
  row.status = status;
  row.progress = progress;
  return row;
}

// One replacement with the signals it must give; changedRows lists the announced rows in signal
// order.
struct ReplaceCase {
  const char *name;
  std::vector<AIProviderModelRow> before;
  std::vector<AIProviderModelRow> after;
  int resets;
  std::vector<int> changedRows;
};

// The rule behind the cases: while the ids stay the same in the same order, each differing row
// gets its own dataChanged; once an id is added, removed or moved, the model resets a single time.
// Empty to empty changes nothing, so it is silent.
TEST(AIProviderLists, EachReplacementBecomesTheFewestSignals) {
  // NaN never equals itself, so a row holding it differs even from an exact copy and is announced
  // again.
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const std::vector<ReplaceCase> cases = {
      {"identical", {modelRow(u"a"_s), modelRow(u"b"_s)}, {modelRow(u"a"_s), modelRow(u"b"_s)}, 0, {}},
      {"one progress", {modelRow(u"a"_s), modelRow(u"b"_s, 0.1)}, {modelRow(u"a"_s), modelRow(u"b"_s, 0.2)}, 0, {1}},
      {"two rows changed",
       {modelRow(u"a"_s), modelRow(u"b"_s), modelRow(u"c"_s)},
       {modelRow(u"a"_s, -1, u"installed"_s), modelRow(u"b"_s), modelRow(u"c"_s, 0.5)},
       0,
       {0, 2}},
      {"a NaN progress is always a change", {modelRow(u"a"_s, nan)}, {modelRow(u"a"_s, nan)}, 0, {0}},
      {"reordered", {modelRow(u"a"_s), modelRow(u"b"_s)}, {modelRow(u"b"_s), modelRow(u"a"_s)}, 1, {}},
      {"inserted", {modelRow(u"a"_s), modelRow(u"b"_s)}, {modelRow(u"a"_s), modelRow(u"x"_s), modelRow(u"b"_s)}, 1, {}},
      {"removed", {modelRow(u"a"_s), modelRow(u"b"_s)}, {modelRow(u"a"_s)}, 1, {}},
      {"empty to empty", {}, {}, 0, {}},
      {"empty to rows", {}, {modelRow(u"a"_s)}, 1, {}},
      {"rows to empty", {modelRow(u"a"_s)}, {}, 1, {}},
  };
  for (const ReplaceCase &c : cases) {
    SCOPED_TRACE(c.name);
    AIProviderModelsModel model;
    // The first fill comes before the spies are attached, so its own reset is not counted.
    model.setItems(c.before);
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
    model.setItems(c.after);
    EXPECT_EQ(resets.count(), c.resets);
    // Neither count can be negative, so a zero sum rules out both signals, even in the inserted
    // and removed cases.
    EXPECT_EQ(inserted.count() + removed.count(), 0);
    std::vector<int> changedRows;
    for (const QList<QVariant> &signal : changed) {
      const auto topLeft = signal[0].value<QModelIndex>();
      const auto bottomRight = signal[1].value<QModelIndex>();
      EXPECT_EQ(topLeft, bottomRight);
      // In Qt an empty role list in dataChanged means that any role may have changed.
      EXPECT_TRUE(signal[2].value<QList<int>>().isEmpty()) << "every role";
      changedRows.push_back(topLeft.row());
    }
    EXPECT_EQ(changedRows, c.changedRows);
    // A mismatch has to stop the test here, as the loop below indexes c.after by the model's row
    // number.
    ASSERT_EQ(model.rowCount(), int(c.after.size()));
    for (int row = 0; row < model.rowCount(); ++row) {
      EXPECT_EQ(model.data(model.index(row), Qt::UserRole + 1).toString(), c.after[std::size_t(row)].modelId);
      // Qt::UserRole is 256, so this is role 263, progress, the seventh and last role of this
      // list.
      const double progress = model.data(model.index(row), Qt::UserRole + 7).toDouble();
      const double expected = c.after[std::size_t(row)].progress;
      EXPECT_TRUE(progress == expected || (std::isnan(progress) && std::isnan(expected)));
    }
  }
}

TEST(AIProviderLists, RolesStartAtTheFirstUserRoleAndAnythingElseIsInvalid) {
  AIProviderTypesModel types;
  AIProviderFieldsModel fields;
  AIProviderModelsModel models;
  const auto names = [](const QAbstractItemModel &model) {
    std::vector<std::string> list;
    const QHash<int, QByteArray> roles = model.roleNames();
    // Walks up from 257 and stops at the first gap, so a name behind a missing role would not be
    // listed.
    for (int role = 257; roles.contains(role); ++role)
      list.push_back(roles.value(role).toStdString());
    return list;
  };
  EXPECT_EQ(names(types), (std::vector<std::string>{"type", "label", "description", "icon", "category", "builtin",
                                                    "allowMultiple", "instances"}));
  EXPECT_EQ(names(fields), (std::vector<std::string>{"key", "label", "description", "placeholder", "kind", "options",
                                                     "value", "currentOption"}));
  EXPECT_EQ(names(models),
            (std::vector<std::string>{"modelId", "name", "description", "meta", "icon", "status", "progress"}));
  // The walk cannot see roles outside its unbroken run; the total size shows there are none.
  EXPECT_EQ(types.roleNames().size(), 8);
  EXPECT_EQ(models.roleNames().size(), 7);

  AIProviderTypeRow row;
  row.type = u"ollama"_s;
  row.builtin = true;
  row.instances = QVariantList{QVariant(QVariantMap{{u"id"_s, u"ollama"_s}})};
  types.setItems({row});
  EXPECT_EQ(types.data(types.index(0), 257).toString(), u"ollama"_s);
  // Roles count from 257 in the order of the names: 262 is the sixth, builtin, 264 the eighth,
  // instances, and 265 the first past the table.
  EXPECT_EQ(types.data(types.index(0), 262).toBool(), true);
  EXPECT_EQ(types.data(types.index(0), 264).toList().size(), 1);
  EXPECT_FALSE(types.data(types.index(0), 265).isValid()) << "a role outside the table";
  // 256 is Qt::UserRole itself, one below the first role.
  EXPECT_FALSE(types.data(types.index(0), 256).isValid());
  EXPECT_FALSE(types.data(types.index(1), 257).isValid()) << "a row out of range";
  EXPECT_FALSE(types.data(QModelIndex(), 257).isValid());
  EXPECT_EQ(types.rowCount(types.index(0)), 0) << "a list has no children";
}

} // namespace
