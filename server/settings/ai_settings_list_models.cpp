/*
 * Turns a field number into the value of that member, for DiffListModel::data(), which computes
 * the number as role - Qt::UserRole - 1. The case numbers must follow the order of kFieldNames:
 * "status" is name 5 of a model row, so role Qt::UserRole + 6 must reach case 5.
 */
#include "server/settings/ai_settings_list_models.h"

QVariant AIProviderTypeRow::field(int field) const {
  switch (field) {
  case 0: return type;
  case 1: return label;
  case 2: return description;
  case 3: return icon;
  case 4: return category;
  case 5: return builtin;
  case 6: return allowMultiple;
  case 7: return instances;
  default: return {};
  }
}

QVariant AIProviderFieldRow::field(int field) const {
  switch (field) {
  case 0: return key;
  case 1: return label;
  case 2: return description;
  case 3: return placeholder;
  case 4: return kind;
  case 5: return options;
  case 6: return value;
  case 7: return currentOption;
  default: return {};
  }
}

QVariant AIProviderModelRow::field(int field) const {
  switch (field) {
  case 0: return modelId;
  case 1: return name;
  case 2: return description;
  case 3: return meta;
  case 4: return icon;
  case 5: return status;
  case 6: return progress;
  default: return {};
  }
}
