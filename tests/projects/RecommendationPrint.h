/*
 * GoogleTest finds this PrintTo through argument-dependent lookup, so a failed comparison shows a
 * recommendation's fields on one line rather than its raw bytes, strings and paths in quotes.
 */
#pragma once
// Readable failure messages for recommendations in the insight tests.

#include "projects/Recommendation.h"

#include <ostream>

inline void PrintTo(const Recommendation& r, std::ostream* out) {
    *out << "{" << Recommendation::rawValue(r.kind) << ", \"" << r.title << "\", \"" << r.detail << "\", [";
    for (const auto& e : r.evidence) *out << "\"" << e << "\" ";
    *out << "], [";
    for (const auto& p : r.paths) *out << "\"" << p << "\" ";
    *out << "], " << r.bytes << ", " << Recommendation::rawValue(r.risk) << ", \"" << r.action << "\"}";
}
