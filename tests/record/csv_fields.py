# Reads CSV on stdin with Python's csv module; prints each row on a line of its own, the fields
# apart by the unit separator (1Fh), so that an empty field stays visible.
import csv
import sys

for row in csv.reader(sys.stdin):
    print("\x1f".join(row))
