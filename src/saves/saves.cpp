/*
 * Keeps the table of save places in memory and rewrites its file after each add or record_write.
 * Lookups hand out copies, so a caller can go on using a place after the lock is released, even if
 * another thread drops it. The options are const and are read without the lock.
 */
#include "saves/saves.h"

#include "saves/durable_file.h"
#include "saves/places_file.h"

#include <algorithm>
#include <fstream>
#include <sstream>
#include <system_error>

namespace quillory::saves {

Saves::Saves(SavesOptions options) : m_options(std::move(options)) {}

void Saves::load() {
    if (!m_options.data_folder)
        return;
    std::ifstream file(*m_options.data_folder / places_file_name, std::ios::binary);
    if (!file)
        return;
    std::ostringstream text;
    text << file.rdbuf();
    if (file.bad())
        return;
    // Parsed before the lock is taken, so other threads wait only for the merge. An id already in
    // the table is overwritten by the file's entry.
    auto places = parse_places(text.str());
    std::lock_guard lock(m_mutex);
    for (auto& [id, place] : places)
        m_places[id] = std::move(place);
}

void Saves::add(const std::string& id, SavePlace place) {
    std::lock_guard lock(m_mutex);
    m_places[id] = std::move(place);
    persist();
}

std::optional<SavePlace> Saves::find(const std::string& id) const {
    std::lock_guard lock(m_mutex);
    auto found = m_places.find(id);
    if (found == m_places.end())
        return std::nullopt;
    return found->second;
}

void Saves::record_write(const std::string& id, std::uint64_t wrote) {
    std::lock_guard lock(m_mutex);
    if (auto found = m_places.find(id); found != m_places.end())
        found->second.wrote = wrote;
    persist();
}

SavePlaces Saves::places() const {
    std::lock_guard lock(m_mutex);
    return m_places;
}

// The caller must hold m_mutex; it is not recursive, so locking it again here would deadlock.
void Saves::persist() {
    while (m_places.size() > places_kept) {
        // With 301 places, the one with the smallest `at` goes; among equal times it is the first
        // id in byte order.
        auto oldest = std::min_element(m_places.begin(), m_places.end(), [](const auto& a, const auto& b) {
            return a.second.at < b.second.at;
        });
        m_places.erase(oldest);
    }
    if (!m_options.data_folder)
        return;
    std::error_code ignored;
    std::filesystem::create_directories(*m_options.data_folder, ignored);
    // A failed write keeps the old file whole; the table in memory stays current either way.
    (void)replace_file(*m_options.data_folder / places_file_name, places_json(m_places));
}

} // namespace quillory::saves
