/*
 * Holds the lamp letters' dark and light colours in one table, built on the first call and shared
 * by reference afterwards.
 */
#include "ui/design/Tokens.h"

namespace corvantis::Tokens {

const QHash<QChar, Rail>& lamp()
{
    static const QHash<QChar, Rail> table{
        {u'o', {0xF5813F, 0xB4531A}}, {u'r', {0xE23B2F, 0xA82214}},
        {u'y', {0xFFC24B, 0x8A6410}}, {u'b', {0xB07A4A, 0x6B4526}},
        {u'd', {0x6E4A2E, 0x4A3120}}, {u'p', {0x9A6BD0, 0x5C3A8C}},
        {u'n', {0x8FA3C8, 0x3F5478}}, {u'e', {0x88A868, 0x4A6234}},
    };
    return table;
}

} // namespace corvantis::Tokens
