#pragma once
// The parallel string sort: the same order as the bucket string sort, on several threads. The list
// is ordered in place by the unsigned codes of the first depth characters (a depth below 1 counts as
// 1; a string shorter than the depth counts as if padded with code 0: the character-code ordering of
// a sort key), in the key's direction, strings that tie keeping their input order in both directions.
//
// Each string is represented by eight of its characters held in one machine word next to a pointer
// to it, so that most steps read words packed in a row instead of strings spread over memory; when a
// group of strings agrees on its eight characters, one pass compares each string with the group's
// first to find how far they all agree, however long the prefix they share, and the words are loaded
// from there; a group found equal on every character that counts is done, in the order its strings
// came in. Large groups are split by their first differing byte across the threads, each part going
// to whichever thread is free; small groups are sorted by one thread. Time and memory stay in
// proportion to the characters the order looks at, and no step recurses per character.

#include <cstdint>
#include <span>

#include "sort/SortKey.h"
#include "strings/StringList.h"

namespace ombrelis {

// threads counts the caller; 0 or 1 sorts on the calling thread alone.
void ParallelStringSort(TStringList& list, const SortKey& key, unsigned threads);

// Puts list, which has as many entries as keys, in the order this sort gives keys: entry i of list
// goes where entry i of keys would go, ties keeping their input order. keys stay as they are, or are
// sorted too. A list of another length raises std::invalid_argument.
void ParallelSortAlong(TStringList& keys, TStringList& list, const SortKey& key, unsigned threads,
                       AlongKeys keysAfter);

// Puts list in the order of its levels: the first level's strings decide, those that it leaves tied go
// in the order of the next level's, and so on; what every level leaves tied keeps its input order.
// The levels' strings stay as they are. A level without a string for every entry of the list raises
// std::invalid_argument.
void ParallelSortByLevels(TStringList& list, std::span<const SortLevel> levels, unsigned threads);

// The same as ParallelStringSort on every processor the process may use.
void ParallelStringSortAllCores(TStringList& list, const SortKey& key);

}  // namespace ombrelis
