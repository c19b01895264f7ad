"""Prints an xlsx file's first sheet as JSON: merges, column widths and every cell with its look.

Run with Debian's interpreter (/usr/bin/python3), which sees python3-openpyxl.
"""
import json
import sys

import openpyxl


def rgb(colour):
    if colour is None or colour.type != "rgb":
        return None
    return colour.rgb


def side(border_side):
    return border_side.style if border_side is not None else None


def main(path):
    book = openpyxl.load_workbook(path)
    sheet = book.worksheets[0]
    cells = {}
    for row in sheet.iter_rows(min_row=1, max_row=sheet.max_row, max_col=sheet.max_column):
        for cell in row:
            if not hasattr(cell, "column_letter"):
                continue  # covered by a merge
            fill = cell.fill
            cells[cell.coordinate] = {
                "value": cell.value,
                "type": cell.data_type,
                "bold": bool(cell.font.b),
                "size": cell.font.sz,
                "font_colour": rgb(cell.font.color),
                "fill_type": fill.fill_type,
                "fill": rgb(fill.fgColor) if fill.fill_type else None,
                "align": cell.alignment.horizontal,
                "number_format": cell.number_format,
                "border": [side(cell.border.left), side(cell.border.right),
                           side(cell.border.top), side(cell.border.bottom)],
            }
    widths = {letter: dim.width for letter, dim in sheet.column_dimensions.items()}
    print(json.dumps({
        "sheets": book.sheetnames,
        "merged": sorted(str(r) for r in sheet.merged_cells.ranges),
        "widths": widths,
        "max_row": sheet.max_row,
        "cells": cells,
    }, ensure_ascii=False))


if __name__ == "__main__":
    main(sys.argv[1])
