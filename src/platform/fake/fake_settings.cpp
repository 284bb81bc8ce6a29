/*
 * Keeps settings in one map of variants, with booleans stored as the integers 0 and 1. A read
 * yields a value only when the stored type matches exactly.
 */
#include "platform/fake/fake_settings.h"

namespace eb {

std::optional<bool> MemorySettingsStore::ReadBool(const QString& name) const {
  // Any nonzero integer reads as true, but a planted bool variant gives nullopt because its type
  // isn't Int.
  const auto n = ReadInt(name);
  if (!n) return std::nullopt;
  return *n != 0;
}

std::optional<qint32> MemorySettingsStore::ReadInt(const QString& name) const {
  const auto it = values_.constFind(name);
  // No conversion is tried: a planted string "12" is unreadable as an integer.
  if (it == values_.cend() || it->typeId() != QMetaType::Int) return std::nullopt;
  return it->toInt();
}

std::optional<QString> MemorySettingsStore::ReadString(const QString& name) const {
  const auto it = values_.constFind(name);
  if (it == values_.cend() || it->typeId() != QMetaType::QString) return std::nullopt;
  return it->toString();
}

bool MemorySettingsStore::WriteBool(const QString& name, bool value) {
  return WriteInt(name, value ? 1 : 0);
}

bool MemorySettingsStore::WriteInt(const QString& name, qint32 value) {
  if (writesFail_) return false;
  ++writes_;
  values_[name] = QVariant(static_cast<int>(value));
  return true;
}

bool MemorySettingsStore::WriteString(const QString& name, const QString& value) {
  if (writesFail_) return false;
  ++writes_;
  values_[name] = QVariant(value);
  return true;
}

bool MemorySettingsStore::Remove(const QString& name) {
  if (writesFail_) return false;
  ++writes_;
  // Removing an absent name also succeeds and counts as a write.
  values_.remove(name);
  return true;
}

}  // namespace eb
