"""The table generator refuses Unicode data files that are missing, of another version or in the table
format from before 16.0, with a message that names the file.

Usage: unicode_tables_test.py GENERATOR DATA_FOLDER"""

import os
import shutil
import subprocess
import sys
import tempfile
import unittest

GENERATOR, DATA = sys.argv[1:3]
VERSION = "18.0.0"


def edit(folder, name, change):
    path = os.path.join(folder, name)
    with open(path, encoding="utf-8") as file:
        text = file.read()
    with open(path, "w", encoding="utf-8") as file:
        file.write(change(text))


class Generator(unittest.TestCase):
    def setUp(self):
        self.work = tempfile.mkdtemp(prefix="quillory-unicode-")
        self.folder = os.path.join(self.work, "unicode")
        shutil.copytree(DATA, self.folder)
        self.output = os.path.join(self.work, "unicode_tables.inc")

    def tearDown(self):
        shutil.rmtree(self.work)

    def generate(self):
        return subprocess.run([sys.executable, GENERATOR, VERSION, self.folder, self.output],
                              capture_output=True, text=True)

    def assert_refused(self, *words):
        result = self.generate()
        self.assertNotEqual(result.returncode, 0)
        for word in words:
            self.assertIn(word, result.stderr)
        self.assertEqual(os.listdir(self.work), ["unicode"], "no tables, whole or in part, are left behind")

    def test_writes_the_tables_from_the_files_as_they_are(self):
        result = self.generate()
        self.assertEqual(result.returncode, 0, result.stderr)
        with open(self.output, encoding="ascii") as file:
            self.assertIn(f"from the Unicode {VERSION} files", file.readline())

    def test_refuses_a_missing_file(self):
        os.remove(os.path.join(self.folder, "DerivedJoiningType.txt"))
        self.assert_refused("cannot read", "DerivedJoiningType.txt")

    def test_refuses_a_file_of_another_version(self):
        edit(self.folder, "DerivedBidiClass.txt", lambda text: text.replace(f"-{VERSION}.txt", "-17.0.0.txt", 1))
        self.assert_refused("DerivedBidiClass.txt is not of Unicode 18.0.0")
        shutil.copytree(DATA, self.folder, dirs_exist_ok=True)
        edit(self.folder, "IdnaMappingTable.txt", lambda text: text.replace(f"Version: {VERSION}", "Version: 15.1.0"))
        self.assert_refused("IdnaMappingTable.txt is not of Unicode 18.0.0")

    def test_refuses_character_data_that_assigns_other_code_points(self):
        # UnicodeData.txt has no header: a version's new letters tell it apart.
        edit(self.folder, "UnicodeData.txt", lambda text: "".join(
            line for line in text.splitlines(keepends=True) if not line.startswith("10ED9;")))
        self.assert_refused("UnicodeData.txt is not of Unicode 18.0.0", "U+10ED9")

    def test_refuses_the_statuses_of_the_format_before_16(self):
        edit(self.folder, "IdnaMappingTable.txt",
             lambda text: text.replace("002F          ; valid ", "002F          ; disallowed_STD3_valid ", 1))
        self.assert_refused("unknown status \"disallowed_STD3_valid\"")

    def test_refuses_a_mapped_row_without_its_mapping(self):
        edit(self.folder, "IdnaMappingTable.txt",
             lambda text: text.replace("0041          ; mapped     ; 0061", "0041          ; mapped     ;     ", 1))
        self.assert_refused("IdnaMappingTable.txt: 0041 is mapped")


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1])
