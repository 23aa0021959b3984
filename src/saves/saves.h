#pragma once

// The managed state of save places: the table of remembered targets behind one lock, and its copy in
// "save-places.json". Every method may be called from any thread. The lock is held for the whole of a
// persist, file write included, so the file always matches one state of the table.

#include "saves/save_place.h"

#include "base/folders.h"

#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>

namespace quillory::saves {

// The table never grows beyond this many places on disk; the oldest picks go first.
inline constexpr std::size_t places_kept = 300;

// Larger targets would not fit the page's own limits and are refused before a byte of them is written.
inline constexpr std::uint64_t largest_save = 4294967296;

struct SavesOptions {
    // Where "save-places.json" lives; nothing is read or written when unknown.
    std::optional<std::filesystem::path> data_folder = base::app_data_folder();
    std::uint64_t max_file_size = largest_save;
};

class Saves {
  public:
    explicit Saves(SavesOptions options = {});

    // Fills the table from the file; a missing or damaged file leaves it as it is. Writes nothing.
    void load();

    // Inserts the place and persists.
    void add(const std::string& id, SavePlace place);

    std::optional<SavePlace> find(const std::string& id) const;

    // After a completed write: sets the place's `wrote` when the id is still known, then persists.
    void record_write(const std::string& id, std::uint64_t wrote);

    SavePlaces places() const;

    std::uint64_t max_file_size() const { return m_options.max_file_size; }

  private:
    void persist();

    const SavesOptions m_options;
    mutable std::mutex m_mutex;
    SavePlaces m_places;
};

} // namespace quillory::saves
