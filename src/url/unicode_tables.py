#!/usr/bin/env python3
"""Writes the Unicode tables that the domain-name step needs as a C++ fragment, from the raw Unicode
data files kept beside this script: UTS #46's IdnaMappingTable.txt for the mapping and the statuses,
and from the Character Database UnicodeData.txt (canonical decompositions), DerivedNormalizationProps.txt
(the exclusions from composition), DerivedCombiningClass.txt, DerivedGeneralCategory.txt (the marks),
DerivedBidiClass.txt (with its defaults for unassigned code points) and DerivedJoiningType.txt. Every
file must be of the version given, so that the tables agree with each other. Only the files are read:
nothing comes from the Python that runs this.

Usage: unicode_tables.py VERSION DATA_FOLDER OUTPUT"""

import os
import sys

LAST_CODE_POINT = 0x10FFFF
CODE_POINTS = LAST_CODE_POINT + 1

# The statuses of the table's 16.0 format onward. The URL's processing is nontransitional, so a
# deviation stays as it is, as a valid code point does.
IDNA_STATUSES = {"valid": "Valid", "deviation": "Valid", "mapped": "Mapped", "ignored": "Ignored",
                 "disallowed": "Disallowed"}
# The order of the C++ enumerations.
STATUS_VALUES = ["Valid", "Mapped", "Ignored", "Disallowed"]
BIDI_CLASSES = ["L", "R", "AL", "AN", "EN", "ES", "CS", "ET", "ON", "BN", "NSM", "Other"]
JOINING_TYPES = ["U", "C", "D", "L", "R", "T"]
# The long names that DerivedBidiClass.txt's @missing lines use.
BIDI_LONG_NAMES = {"Left_To_Right": "L", "Right_To_Left": "R", "Arabic_Letter": "AL", "Arabic_Number": "AN",
                   "European_Number": "EN", "European_Separator": "ES", "Common_Separator": "CS",
                   "European_Terminator": "ET", "Other_Neutral": "ON", "Boundary_Neutral": "BN",
                   "Nonspacing_Mark": "NSM"}


class DataError(Exception):
    pass


def split_fields(line):
    return [field.strip() for field in line.split(";")]


class DataFolder:
    def __init__(self, folder, version):
        self.folder = folder
        self.version = version

    def lines(self, name, version_mark):
        """The file's data lines as lists of stripped fields, after checking its header names the version."""
        path = os.path.join(self.folder, name)
        try:
            with open(path, encoding="utf-8") as file:
                text = file.read().splitlines()
        except OSError as error:
            raise DataError(f"cannot read {path}: {error.strerror}") from None
        if version_mark is not None:
            header = "\n".join(text[:20])
            if version_mark not in header:
                raise DataError(f"{path} is not of Unicode {self.version}: its header lacks \"{version_mark}\"")
        data_lines = [line for line in text if line.split("#", 1)[0].strip()]
        missing_lines = [line[len("# @missing:"):] for line in text if line.startswith("# @missing:")]
        return ([split_fields(line.split("#", 1)[0]) for line in data_lines],
                [split_fields(line) for line in missing_lines])

    def derived(self, name):
        """A derived property file's data lines and its @missing lines, which give the values of code
        points that the data lines leave out, a later one over an earlier."""
        return self.lines(name, f"{name[:-4]}-{self.version}.txt")


def code_point_range(text):
    first, _, last = text.partition("..")
    return range(int(first, 16), int(last or first, 16) + 1)


def code_points_of(text):
    return [int(field, 16) for field in text.split()]


def idna_mapping(data):
    """Per code point, (status, mapping)."""
    statuses = [None] * CODE_POINTS
    mappings = {}
    for fields in data.lines("IdnaMappingTable.txt", f"Version: {data.version}")[0]:
        status = IDNA_STATUSES.get(fields[1])
        if status is None:
            raise DataError(f"IdnaMappingTable.txt: unknown status \"{fields[1]}\" (not the 16.0 format?)")
        mapping = code_points_of(fields[2]) if len(fields) > 2 else []
        if fields[1] == "deviation":
            mapping = []  # what transitional processing would map it to
        if (status == "Mapped") != bool(mapping):
            raise DataError(f"IdnaMappingTable.txt: {fields[0]} is {fields[1]} with mapping \"{fields[2:]}\"")
        for code_point in code_point_range(fields[0]):
            statuses[code_point] = status
            if status == "Mapped":
                mappings[code_point] = tuple(mapping)
    missing = [c for c in range(CODE_POINTS) if statuses[c] is None]
    if missing:
        raise DataError(f"IdnaMappingTable.txt gives no status for U+{missing[0]:04X}")
    return statuses, mappings


def property_values(data, name, default, spell=lambda value: value):
    """Per code point, the value of a derived property file, starting from its @missing lines."""
    lines, missing = data.derived(name)
    values = [default] * CODE_POINTS
    for where, value in missing:
        for code_point in code_point_range(where):
            values[code_point] = spell(value)
    for fields in lines:
        value = spell(fields[1])
        for code_point in code_point_range(fields[0]):
            values[code_point] = value
    return values


def unicode_data(data, categories):
    """The canonical decomposition mappings of UnicodeData.txt, after checking that it assigns the code
    points that DerivedGeneralCategory.txt of the version does (UnicodeData.txt has no header)."""
    mappings = {}
    assigned = [False] * CODE_POINTS
    range_start = None
    for fields in data.lines("UnicodeData.txt", None)[0]:
        code_point = int(fields[0], 16)
        if fields[1].endswith(", First>"):
            range_start = code_point
            continue
        for c in range(range_start if fields[1].endswith(", Last>") else code_point, code_point + 1):
            assigned[c] = True
        if fields[5] and not fields[5].startswith("<"):
            mappings[code_point] = code_points_of(fields[5])
    for c in range(CODE_POINTS):
        if assigned[c] != (categories[c] != "Cn"):
            raise DataError(f"UnicodeData.txt is not of Unicode {data.version}: it and "
                            f"DerivedGeneralCategory-{data.version}.txt differ on U+{c:04X}")
    return mappings


def full_decomposition(mappings, code_point):
    if code_point not in mappings:
        return [code_point]
    return [c for part in mappings[code_point] for c in full_decomposition(mappings, part)]


def runs(values):
    """(first, value) wherever the value changes, from U+0000."""
    result = []
    for code_point, value in enumerate(values):
        if not result or result[-1][1] != value:
            result.append((code_point, value))
    return result


class Pool:
    """One array of code points that the rows of a table point into; a text already in it is shared."""

    def __init__(self):
        self.text = ""

    def add(self, code_points):
        text = "".join(map(chr, code_points))
        offset = self.text.find(text)
        if offset < 0:
            offset = len(self.text)
            self.text += text
        if len(self.text) > 0xFFFF or len(text) > 0x1F:
            raise DataError("a pool outgrew its offsets")
        return offset

    def spelled(self):
        return ", ".join(f"0x{ord(c):X}" for c in self.text)


def write(out, data):
    statuses, idna_mappings = idna_mapping(data)
    categories = property_values(data, "DerivedGeneralCategory.txt", "Cn")
    decomposition_mappings = unicode_data(data, categories)
    exclusions = {c for fields in data.derived("DerivedNormalizationProps.txt")[0]
                  if fields[1] == "Full_Composition_Exclusion" for c in code_point_range(fields[0])}
    combining_classes = property_values(data, "DerivedCombiningClass.txt", 0,
                                        lambda name: 0 if name == "Not_Reordered" else int(name))
    bidi_classes = property_values(
        data, "DerivedBidiClass.txt", "L",
        lambda name: BIDI_LONG_NAMES.get(name, name if name in BIDI_CLASSES else "Other"))
    joining_types = property_values(data, "DerivedJoiningType.txt", "U",
                                    lambda name: "U" if name == "Non_Joining" else name)
    if set(joining_types) - set(JOINING_TYPES):
        raise DataError(f"DerivedJoiningType.txt: unknown types {set(joining_types) - set(JOINING_TYPES)}")

    out.write(f"// Generated by src/url/unicode_tables.py from the Unicode {data.version} files; do not edit.\n\n")

    # Each row packs the first code point of a run, its status and its mapping's length; the mapping's
    # offset in the pool is in a parallel array, as only mapped rows have one.
    mapping_pool = Pool()
    rows, offsets = [], []
    for code_point, (status, mapping) in runs([(s, idna_mappings.get(c)) for c, s in enumerate(statuses)]):
        offsets.append(mapping_pool.add(mapping) if mapping else 0)
        length = len(mapping) if mapping else 0
        rows.append(f"0x{code_point << 8 | STATUS_VALUES.index(status) << 5 | length:X}")
    out.write(f"constexpr char32_t idna_mapping_pool[] = {{{mapping_pool.spelled()}}};\n")
    out.write("constexpr std::uint32_t idna_rows[] = {" + ", ".join(rows) + "};\n")
    out.write("constexpr std::uint16_t idna_mapping_offsets[] = {" + ", ".join(map(str, offsets)) + "};\n\n")

    decomposition_pool = Pool()
    decompositions = []
    for code_point in sorted(decomposition_mappings):
        text = full_decomposition(decomposition_mappings, code_point)
        decompositions.append(f"{{0x{code_point:X}, {decomposition_pool.add(text)}, {len(text)}}}")
    out.write(f"constexpr char32_t decomposition_pool[] = {{{decomposition_pool.spelled()}}};\n")
    out.write("constexpr Decomposition decompositions[] = {\n" + ",\n".join(decompositions) + "};\n\n")

    pairs = sorted((m[0], m[1], c) for c, m in decomposition_mappings.items() if len(m) == 2 and c not in exclusions)
    out.write("constexpr Composition compositions[] = {\n" +
              ",\n".join(f"{{0x{a:X}, 0x{b:X}, 0x{c:X}}}" for a, b, c in pairs) + "};\n\n")

    def table(name, values):
        body = ", ".join(f"0x{first << 8 | value:X}" for first, value in runs(values))
        out.write(f"constexpr std::uint32_t {name}[] = {{{body}}};\n\n")

    table("combining_class_runs", combining_classes)
    table("mark_runs", [1 if category.startswith("M") else 0 for category in categories])
    table("bidi_class_runs", [BIDI_CLASSES.index(name) for name in bidi_classes])
    table("joining_type_runs", [JOINING_TYPES.index(name) for name in joining_types])


def main():
    if len(sys.argv) != 4:
        sys.exit(__doc__)
    version, folder, output = sys.argv[1:]
    try:
        with open(output + ".part", "w", encoding="ascii") as out:
            write(out, DataFolder(folder, version))
        os.replace(output + ".part", output)
    except DataError as error:
        os.remove(output + ".part")
        sys.exit(f"unicode_tables.py: {error}")


if __name__ == "__main__":
    main()
