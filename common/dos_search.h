// The DOS directory search: a wildcard mask matched the DOS way against the regular files
// of its directory, gathered in name order so the same files always come out the same.
#ifndef COMMON_DOS_SEARCH_H_
#define COMMON_DOS_SEARCH_H_
#endif  // COMMON_DOS_SEARCH_H_
