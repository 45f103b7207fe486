// What a run learned of its directories' listings, so that a name matched by case costs a
// listing of its directory once per run rather than once per name (bench/name_lookup_bench).
#ifndef COMMON_LISTING_CACHE_H_
#define COMMON_LISTING_CACHE_H_

#include <string>
#include <string_view>
#include <unordered_map>

// A cache, kept because DOS names make every name that is not found as written a search of
// its directory: a source that names m missing files in a directory of n entries would
// list it m times, n * m in all (2 000 names in 18 000 entries: tens of seconds), where
// this makes it n + m. It holds each listed directory's names, keyed by the name with
// ASCII letters folded to upper case. The run's own changes to any directory (a product's
// new file made, renamed or removed) forget everything learned, so what the run itself
// wrote is always seen; changes by other processes during the run may go unseen.
struct ListingCache {
  struct Match {
    int count = 0;     // entries whose name folds to the key
    std::string name;  // the first of them, as the listing gave it
  };
  // Directory (as DosPath builds it: "" for the current one, else ending in "/") to its
  // names by folded name; a directory that could not be listed has none.
  std::unordered_map<std::string, std::unordered_map<std::string, Match>> byDirectory;
  // The system's error of the last listing that failed (a failed one is not kept: asked
  // again, it is listed again); 0 until one fails. A search clears it to learn whether a
  // name it was given could be matched.
  int failure = 0;
};

// The one entry of directory dir whose name matches part without regard to ASCII case;
// nullptr when none or more than one does (or dir cannot be listed: see failure). Lists
// dir the first time it is asked about.
const std::string* CaseBlindMatch(ListingCache* cache, const std::string& dir,
                                  std::string_view part);

// Forgets every listing: the run is about to change a directory or has changed one.
void ForgetListings(ListingCache* cache);

#endif  // COMMON_LISTING_CACHE_H_
