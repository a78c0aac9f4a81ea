/* Uses every declaration of the public header, compiled as C and as C++ at every language
 * level by check_header.cmake with warnings as errors. Assigning the functions to the PFN_
 * types also checks that the types match the declarations. */
#include <cssfilter/cssfilter.h>

#if CSSFILTER_VERSION != \
    CSSFILTER_VERSION_MAJOR * 10000 + CSSFILTER_VERSION_MINOR * 100 + CSSFILTER_VERSION_PATCH
#error "CSSFILTER_VERSION does not combine the three version numbers"
#endif

int usesHeader(void);

int usesHeader(void) {
  PFN_GetFilterInfo getFilterInfo = GetFilterInfo;
  PFN_QZ_Import importCss = QZ_Import;
  PFN_QZ_Export exportText = QZ_Export;
  FilterInfo info;
  HGLOBAL document = NULL;
  HANDLE file = INVALID_HANDLE_VALUE;
  uint32_t byteCount = 0;
  FilterError result;
  const char* version = CSSFILTER_VERSION_STRING;
  int ordinals =
      CSSFILTER_ORDINAL_QZ_IMPORT + CSSFILTER_ORDINAL_QZ_EXPORT + CSSFILTER_ORDINAL_GET_FILTER_INFO;

  info.size = (uint32_t)sizeof info;
  getFilterInfo(&info);
  result = importCss(NULL, NULL, "p { color: red }", &document, NULL, NULL);
  if (result == FILTER_OK) {
    result = exportText(document, file, &document, NULL, &byteCount);
    GlobalFree(document);
  }
  return result + info.hostValue2 + (version[0] == '1') + ordinals + FILTER_BAD_STYLE_NAME;
}
