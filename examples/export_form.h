/* From the block QZ_Import returns to the document QZ_Export reads: the records of an
 * import-form block placed in a new export-form document, as a host does before it exports
 * styles that came from CSS. Shared by the example hosts; include it after
 * <cssfilter/cssfilter.h>. It uses the global memory functions and no C library, so that a
 * host without one can use it too. */
#ifndef CSSFILTER_EXAMPLES_EXPORT_FORM_H
#define CSSFILTER_EXAMPLES_EXPORT_FORM_H

/* ---- Little-endian fields --------------------------------------------------------------- */

static void put16(unsigned char* at, unsigned value) {
  at[0] = (unsigned char)(value & 0xFF);
  at[1] = (unsigned char)((value >> 8) & 0xFF);
}

static void put32(unsigned char* at, unsigned long value) {
  put16(at, (unsigned)(value & 0xFFFF));
  put16(at + 2, (unsigned)((value >> 16) & 0xFFFF));
}

static unsigned long get32(const unsigned char* at) {
  return (unsigned long)at[0] | (unsigned long)at[1] << 8 | (unsigned long)at[2] << 16 |
         (unsigned long)at[3] << 24;
}

/* ---- From the import form to the export form ------------------------------------------ */

/* The import leaves listType 0 in a record that sets no list, and 0 is a list type to the
 * export: a host holds "no list" (1) there instead, as it does for every field a style does
 * not set. Each record starts with its size; the header is 274 bytes, listType sits at 212
 * and paragraphAttributeFlags, whose bit 0x800 says the style sets listType, at 252. */
static void markListsNotSet(unsigned char* records, size_t bytes) {
  size_t at = 0;
  while (bytes - at >= 274) {
    const size_t size = get32(records + at);
    if (size < 274 || size > bytes - at) return;
    if ((get32(records + at + 252) & 0x800ul) == 0) put16(records + at + 212, 1);
    at += size;
  }
}

/* A new export-form document holding the records of the import-form block `imported`: the
 * 14-byte header, one named section "styles" without data, the 48-byte style table header
 * and the records, each with listType marked "no list" where it sets none. Null when the
 * import form does not hold together or memory runs out. The caller frees the result with
 * GlobalFree. */
static HGLOBAL exportFormOf(HGLOBAL imported, uint16_t version) {
  static const char sectionName[] = "styles";
  const size_t nameUnits = sizeof sectionName - 1;
  const size_t tableOffset = 14 + 4 + (nameUnits + 1) * 2 + 4;
  const size_t tableHeaderBytes = 48;
  const unsigned char* in = (const unsigned char*)GlobalLock(imported);
  size_t blockSize, recordCount, recordBytes, i;
  HGLOBAL document;
  unsigned char* out;

  if (in == NULL) return NULL;
  /* Import form header: blockSize, firstRecordOffset (16), the constant 100, recordCount.
   * GlobalSize may round the block up, so the header's size is the one that counts. */
  blockSize = GlobalSize(imported) >= 16 ? get32(in) : 0;
  if (blockSize < 16 || blockSize > GlobalSize(imported) || get32(in + 4) != 16 || get32(in + 12) > 0xFFFF) {
    GlobalUnlock(imported);
    return NULL;
  }
  recordCount = get32(in + 12);
  recordBytes = blockSize - 16;

  document = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, tableOffset + tableHeaderBytes + recordBytes);
  out = document != NULL ? (unsigned char*)GlobalLock(document) : NULL;
  if (out == NULL) {
    if (document != NULL) GlobalFree(document);
    GlobalUnlock(imported);
    return NULL;
  }
  /* Export form header: version, sectionCount, sectionOffset; no fixed-size entries. */
  put16(out + 0, version);
  put16(out + 2, 1);
  put32(out + 4, 14);
  /* The named section: tag (2 in the high half, the name length in units in the low half),
   * the name and its zero unit, the data length 0. */
  put32(out + 14, 0x00020000ul | (unsigned long)nameUnits);
  for (i = 0; i < nameUnits; ++i) put16(out + 18 + 2 * i, (unsigned char)sectionName[i]);
  /* The style table header: tableLength, baseLength 40 (the records start at table offset
   * 8 + 40 = 48), styleCount. */
  put32(out + tableOffset + 4, (unsigned long)(tableHeaderBytes + recordBytes));
  put16(out + tableOffset + 8, 40);
  put16(out + tableOffset + 40, (unsigned)recordCount);
  for (i = 0; i < recordBytes; ++i) out[tableOffset + tableHeaderBytes + i] = in[16 + i];
  markListsNotSet(out + tableOffset + tableHeaderBytes, recordBytes);

  GlobalUnlock(document);
  GlobalUnlock(imported);
  return document;
}

#endif
