/*
 * Saves and restores a QObject's published Qt properties as a list of name and value pairs.
 * Properties that hold a QObject pointer are followed, and their own properties get dotted names
 * such as "a.b". Only values that differ from their defaults are stored, and enum values are
 * stored as key text. restoreProperties first resets the whole tree to its defaults and then
 * applies the list, so anything left out of the list ends up at its default.
 */
#include "portcontrol/streaming.h"

#include <QMetaEnum>
#include <QMetaProperty>

#include "portcontrol/component.h"

namespace {

// QObject's own properties (objectName) are not published.
int firstPublished() { return QObject::staticMetaObject.propertyCount(); }

// These properties are walked into and never stored or written as values.
bool isPublishedObject(const QMetaProperty& property) {
  return property.metaType().flags().testFlag(QMetaType::PointerToQObject);
}

void collect(const QObject& object, const QString& prefix, QList<StoredProperty>& out) {
  const QMetaObject& meta = *object.metaObject();
  for (int i = firstPublished(); i < meta.propertyCount(); ++i) {
    const QMetaProperty property = meta.property(i);
    const QString name = prefix + QString::fromLatin1(property.name());
    const QVariant value = property.read(&object);
    if (isPublishedObject(property)) {
      // A null child pointer adds nothing to the list.
      if (const QObject* child = value.value<QObject*>()) collect(*child, name + '.', out);
      continue;
    }
    if (property.isEnumType()) {
      const QMetaEnum enumeration = property.enumerator();
      const int number = value.toInt();
      // An enum's default is its first enumerator. Only other values are stored, as key text, so
      // the saved name stays valid if the numbers change.
      if (number != enumeration.value(0)) {
        out.append({name, QString::fromLatin1(enumeration.valueToKey(number))});
      }
      continue;
    }
    // The default of every other type is its value-initialised one: 0, false, empty text.
    if (value != QVariant(value.metaType())) out.append({name, value});
  }
}

// Sets every published property of `object` (and of its published objects) to its default.
void resetToDefaults(QObject& object) {
  const QMetaObject& meta = *object.metaObject();
  for (int i = firstPublished(); i < meta.propertyCount(); ++i) {
    const QMetaProperty property = meta.property(i);
    if (isPublishedObject(property)) {
      // The child object is reset in place, and the pointer property itself is not written.
      if (QObject* child = property.read(&object).value<QObject*>()) resetToDefaults(*child);
    } else if (property.isWritable()) {
      // Properties that are not writable are skipped and keep their current values.
      property.write(&object, property.isEnumType() ? QVariant(property.enumerator().value(0))
                                                    : QVariant(property.metaType()));
    }
  }
}

}  // namespace

bool restoreProperties(QObject& object, const QList<StoredProperty>& stored) {
  // After this reset, a property missing from `stored` takes its default instead of keeping its
  // old value.
  resetToDefaults(object);
  bool allTaken = true;
  for (const StoredProperty& property : stored) {
    // restoreProperty is called before the && so that every entry is still tried after one fails.
    allTaken = restoreProperty(object, property.name, property.value) && allTaken;
  }
  return allTaken;
}

QList<StoredProperty> storedProperties(const QObject& object) {
  QList<StoredProperty> out;
  collect(object, QString(), out);
  return out;
}

bool restoreProperty(QObject& object, const QString& name, const QVariant& value) {
  QObject* target = &object;
  const QStringList path = name.split('.');
  // Every part except the last must name a QObject pointer property; for "a.b", "a" is read and
  // "b" is set on that object.
  for (qsizetype i = 0; i + 1 < path.size(); ++i) {
    target = target->property(path[i].toLatin1().constData()).value<QObject*>();
    if (target == nullptr) return false;
  }
  const QMetaObject& meta = *target->metaObject();
  const int index = meta.indexOfProperty(path.last().toLatin1().constData());
  // A missing property (index -1) and QObject's own properties both fall below firstPublished.
  if (index < firstPublished()) return false;
  const QMetaProperty property = meta.property(index);
  if (!property.isWritable() || isPublishedObject(property)) return false;
  // Key text from storedProperties becomes a number again; an unknown key returns false and writes
  // nothing.
  if (property.isEnumType() && value.typeId() == QMetaType::QString) {
    bool known = false;
    const int number =
        property.enumerator().keyToValue(value.toString().toLatin1().constData(), &known);
    return known && property.write(target, number);
  }
  return property.write(target, value);
}
