#pragma once
// Settings kept in memory, for tests: values can be planted with any type (to stand for an
// unreadable value) and writes can be made to fail.
#include "platform/settings.h"

#include <QMap>
#include <QVariant>

namespace eb {

class MemorySettingsStore final : public SettingsStore {
public:
  std::optional<bool> ReadBool(const QString& name) const override;
  std::optional<qint32> ReadInt(const QString& name) const override;
  std::optional<QString> ReadString(const QString& name) const override;
  bool WriteBool(const QString& name, bool value) override;
  bool WriteInt(const QString& name, qint32 value) override;
  bool WriteString(const QString& name, const QString& value) override;
  bool Remove(const QString& name) override;

  void Plant(const QString& name, const QVariant& raw) { values_[name] = raw; }
  QVariant Raw(const QString& name) const { return values_.value(name); }
  bool Contains(const QString& name) const { return values_.contains(name); }
  const QMap<QString, QVariant>& Values() const { return values_; }
  void SetWritesFail(bool fail) { writesFail_ = fail; }
  int WriteCount() const { return writes_; }

private:
  QMap<QString, QVariant> values_;
  bool writesFail_ = false;
  int writes_ = 0;
};

}  // namespace eb
