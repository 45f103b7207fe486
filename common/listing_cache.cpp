// Directory listings learned once per run, by folded name, for names matched by case.
#include "common/listing_cache.h"

#include <vector>

#include "common/os.h"

namespace {

// Bytes above 0x7F stay as they are, so such letters match only in the same case.
std::string Folded(std::string_view name) {
  std::string folded(name);
  for (char& c : folded)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  return folded;
}

}  // namespace

const std::string* CaseBlindMatch(ListingCache* cache, const std::string& dir,
                                  std::string_view part) {
  auto listed = cache->byDirectory.find(dir);
  if (listed == cache->byDirectory.end()) {
    std::vector<std::string> names;
    OsError err = 0;
    if (!OsListDirectory(dir.empty() ? "." : dir, &names, &err)) {
      cache->failure = err;
      return nullptr;
    }
    listed = cache->byDirectory.try_emplace(dir).first;
    auto& by_folded = listed->second;
    by_folded.reserve(names.size());
    for (std::string& name : names) {
      ListingCache::Match& match = by_folded[Folded(name)];
      // Only the first name is moved in; both.txt and BOTH.txt share the key BOTH.TXT and bring
      // count to 2, which the lookup below answers with nullptr.
      if (match.count++ == 0) match.name = std::move(name);
    }
  }
  auto match = listed->second.find(Folded(part));
  if (match == listed->second.end() || match->second.count != 1) return nullptr;
  // The pointer reaches into the cache and dangles once ForgetListings clears it, so copy the name
  // before anything that changes a directory.
  return &match->second.name;
}

void ForgetListings(ListingCache* cache) { cache->byDirectory.clear(); }
