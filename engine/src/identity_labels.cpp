/*
 * Holds the fixed label texts for the register's identity fields and its speed line, each built
 * with the _cp1251 literal.
 */
#include "engine/identity_labels.h"

#include "platform/text/cp1251.h"

namespace engine {

using namespace platform::cp1251::literals;

// One label per row, in the order of the identity fields. With fewer rows than
// kIdentityLabelCount, the remaining entries would be null pointers.
const std::array<const char*, kIdentityLabelCount> kIdentityLabels = {
    "Последовательный порт:"_cp1251,
    "Модель:"_cp1251,
    "Версия:"_cp1251,
    "Страна:"_cp1251,
    "Дата создания версии:"_cp1251,
    "Максимальное кол-во товаров:"_cp1251,
    "Максимальное кол-во чеков:"_cp1251,
    "Всего памяти под логотип:"_cp1251,
    "Max размер логотипа по X:"_cp1251,
    "Ширина ленты в символах:"_cp1251,
    "Кол-во ставок налогов:"_cp1251,
    "Кол-во форм оплаты:"_cp1251,
};

const char* const kSpeedLabel = "Скорость:"_cp1251;

}  // namespace engine
