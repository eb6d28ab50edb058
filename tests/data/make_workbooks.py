#!/usr/bin/python3
# Writes the small workbooks the exchange tests read. Run from anywhere with Debian's python3 and python3-xlwt:
#   /usr/bin/python3 tests/data/make_workbooks.py
# The .xls files come from xlwt; the .xlsx files are written by hand so that each one shows a feature of the
# format the reader must handle (shared and inline strings, skipped cells and rows, a first sheet that is not
# sheet1.xml, date formats, phonetic guides).
import datetime
import os
import zipfile

import xlwt

HERE = os.path.dirname(os.path.abspath(__file__))


def path(name):
    return os.path.join(HERE, name)


# --- .xls -------------------------------------------------------------------------------------------------

# Rows for the import tests. None leaves the cell out.
IMPORT_ROWS = [
    ["编码", "名称", "数量", None, "备注"],          # titles; d1 blank, e1 beyond a 5-column grid
    [1001, "办公桌", 2, 1500.5, "x"],
    [1002, "电脑", None, 4999, None],
    [None, None, "台式", 5000],                      # continues the row above from column c on
    [1003, "  ", 1, 800],
    [None, "   "],                                   # blank (spaces only): the import stops here
    [1004, "不应导入", 1, 1],
]


def write_xls(name, rows, sheet="资产", start_row=0):
    book = xlwt.Workbook(encoding="utf-8")
    ws = book.add_sheet(sheet)
    date_style = xlwt.easyxf(num_format_str="YYYY-MM-DD")
    for r, row in enumerate(rows):
        for c, v in enumerate(row):
            if v is None:
                continue
            if isinstance(v, datetime.date):
                ws.write(start_row + r, c, v, date_style)
            else:
                ws.write(start_row + r, c, v)
    book.add_sheet("第二页").write(0, 0, "不是第一张工作表")
    book.save(path(name))


write_xls("import_rows.xls", IMPORT_ROWS)
write_xls("first_row_blank.xls", [["编码", "名称"], [2001, "不应导入"]], start_row=1)
write_xls("values.xls", [
    [1001, None, 12.5, -0.25, 0.1 + 0.2, 13800138000, 1001.0],
    ["  文本 ", "应收账款", datetime.date(2024, 1, 5), "001"],
    [],
    ["末行"],
])

# --- .xlsx ------------------------------------------------------------------------------------------------

CONTENT_TYPES = """<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">
<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>
<Default Extension="xml" ContentType="application/xml"/>
<Override PartName="/xl/workbook.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml"/>
<Override PartName="/xl/worksheets/sheet1.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml"/>
<Override PartName="/xl/worksheets/sheet2.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml"/>
<Override PartName="/xl/sharedStrings.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sharedStrings+xml"/>
<Override PartName="/xl/styles.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml"/>
</Types>"""

ROOT_RELS = """<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">
<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="xl/workbook.xml"/>
</Relationships>"""

# The first sheet in the workbook's order is sheet2.xml, reached through rId5.
WORKBOOK = """<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" xmlns:rel="http://schemas.openxmlformats.org/officeDocument/2006/relationships">
<sheets><sheet name="数据" sheetId="2" rel:id="rId5"/><sheet name="其他" sheetId="1" rel:id="rId1"/></sheets>
</workbook>"""

WORKBOOK_RELS = """<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">
<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" Target="worksheets/sheet1.xml"/>
<Relationship Id="rId5" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" Target="worksheets/sheet2.xml"/>
<Relationship Id="rId7" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/sharedStrings" Target="/xl/sharedStrings.xml"/>
<Relationship Id="rId8" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles" Target="styles.xml"/>
</Relationships>"""

# cellStyleXfs holds a date format at index 1 that cells must not pick up; cellXfs: 0 general, 1 built-in
# date (14), 2 a custom date format, 3 a custom number format whose quoted text holds date letters.
STYLES = """<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<styleSheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">
<numFmts count="2"><numFmt numFmtId="164" formatCode="yyyy\\-mm\\-dd"/><numFmt numFmtId="165" formatCode="0.00&quot; days&quot;"/></numFmts>
<cellStyleXfs count="2"><xf numFmtId="0"/><xf numFmtId="14"/></cellStyleXfs>
<cellXfs count="4"><xf numFmtId="0" xfId="0"/><xf numFmtId="14" xfId="0"/><xf numFmtId="164" xfId="0"/><xf numFmtId="165" xfId="0"/></cellXfs>
</styleSheet>"""

OTHER_SHEET = """<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><sheetData>
<row r="1"><c r="A1" t="inlineStr"><is><t>不是第一张工作表</t></is></c></row>
</sheetData></worksheet>"""


def shared_strings(items):
    body = "".join(items)
    return ('<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n'
            '<sst xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" count="%d" uniqueCount="%d">'
            '%s</sst>' % (len(items), len(items), body))


def sheet(rows_xml):
    return ('<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n'
            '<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><sheetData>'
            '%s</sheetData></worksheet>' % rows_xml)


def write_xlsx(name, strings, rows_xml):
    with zipfile.ZipFile(path(name), "w", zipfile.ZIP_DEFLATED) as z:
        z.writestr("[Content_Types].xml", CONTENT_TYPES)
        z.writestr("_rels/.rels", ROOT_RELS)
        z.writestr("xl/workbook.xml", WORKBOOK)
        z.writestr("xl/_rels/workbook.xml.rels", WORKBOOK_RELS)
        z.writestr("xl/styles.xml", STYLES)
        z.writestr("xl/sharedStrings.xml", shared_strings(strings))
        z.writestr("xl/worksheets/sheet1.xml", OTHER_SHEET)
        z.writestr("xl/worksheets/sheet2.xml", sheet(rows_xml))


def si(text):
    return '<si><t xml:space="preserve">%s</t></si>' % text


# The same rows as import_rows.xls: shared strings, one inline string, a continuation row that leaves out
# its blank cells, and the blank row missing from the sheet altogether (row 6 is never written).
write_xlsx("import_rows.xlsx",
           [si("编码"), si("名称"), si("数量"), si("备注"), si("办公桌"), si("电脑"), si("台式"), si("  "),
            si("不应导入")],
           '<row r="1"><c r="A1" t="s"><v>0</v></c><c r="B1" t="s"><v>1</v></c><c r="C1" t="s"><v>2</v></c>'
           '<c r="E1" t="s"><v>3</v></c></row>'
           '<row r="2"><c r="A2"><v>1001</v></c><c r="B2" t="s"><v>4</v></c><c r="C2"><v>2</v></c>'
           '<c r="D2"><v>1500.5</v></c><c r="E2" t="inlineStr"><is><t>x</t></is></c></row>'
           '<row r="3"><c r="A3"><v>1002</v></c><c r="B3" t="s"><v>5</v></c><c r="D3"><v>4999</v></c></row>'
           '<row r="4"><c r="C4" t="s"><v>6</v></c><c r="D4"><v>5000</v></c></row>'
           '<row r="5"><c r="A5"><v>1003</v></c><c r="B5" t="s"><v>7</v></c><c r="C5"><v>1</v></c>'
           '<c r="D5"><v>800</v></c></row>'
           '<row r="7"><c r="A7"><v>1004</v></c><c r="B7" t="s"><v>8</v></c><c r="C7"><v>1</v></c>'
           '<c r="D7"><v>1</v></c></row>')

serial = (datetime.date(2024, 1, 5) - datetime.date(1899, 12, 30)).days

# The same values as values.xls. Row 2 gives its cells no references (they follow one another), row 3 is
# missing, and a rich-text string carries a phonetic guide that is not part of its text.
write_xlsx("values.xlsx",
           [si("  文本 "),
            '<si><r><t>应收</t></r><r><rPr><b/></rPr><t>账款</t></r><rPh sb="0" eb="2"><t>yingshou</t></rPh></si>',
            si("001"), si("末行")],
           '<row r="1"><c r="A1"><v>1001</v></c><c r="C1"><v>12.5</v></c><c r="D1"><v>-0.25</v></c>'
           '<c r="E1"><v>0.30000000000000004</v></c><c r="F1"><v>13800138000</v></c>'
           '<c r="G1" s="3"><v>1001.0</v></c></row>'
           '<row r="2"><c t="s"><v>0</v></c><c t="s"><v>1</v></c><c s="1"><v>%d</v></c><c t="s"><v>2</v></c></row>'
           '<row r="4"><c r="A4" t="s"><v>3</v></c></row>' % serial)
