#pragma once

// The dynamic loader as the window-server binding needs it: open a library by path, look a
// symbol up in it or in the process's default search scope. Addresses are plain numbers so that
// code deciding what to look up can be exercised without loading anything.

#include <cstdint>
#include <string>

namespace stowmere {

// The address of a loaded function; 0 when there is none.
using SymbolAddress = std::uint64_t;

class DynamicLibraryLoading {
 public:
  // An open library; nullptr when it couldn't be opened.
  using Library = void*;

  virtual ~DynamicLibraryLoading() = default;
  // Opens the library lazily, keeping its symbols local to it; it stays open for good.
  virtual Library open(const std::string& path) = 0;
  // The symbol's address in that library, or 0.
  virtual SymbolAddress lookUp(Library library, const std::string& name) = 0;
  // The symbol's address anywhere in the process's default search scope, or 0.
  virtual SymbolAddress lookUpDefault(const std::string& name) = 0;
};

}  // namespace stowmere
