/* Resource ids of the printer's user-interface driver. One list for both
   resource builds (korvipdu English, velmopdu German) and for the dialog
   procedures: a control is found with GetDlgItem(page, IDC_...), a text with
   LoadStringW(module, IDS_...). Plain #defines only: windres reads this file.

   Control ids are unique within one dialog, not across dialogs (1012 is the
   scale edit on the General page and the grey compression list on the Image
   page), so each constant carries the prefix of its dialog. */
#ifndef VELMO_UIDRIVER_RESOURCE_IDS_H
#define VELMO_UIDRIVER_RESOURCE_IDS_H

/* The manifest binding the driver's windows to common controls 6.0. */
#define IDR_ISOLATION_MANIFEST 2

/* Icons. */
#define IDI_LANDSCAPE 105
#define IDI_PORTRAIT 106
#define IDI_FONT_RESTRICTED 124
#define IDI_FONT_EMBEDDABLE 125
#define IDI_PRINTER 64082

/* Dialogs: the seven property pages, then the document-event dialogs. */
#define IDD_PAGE_GENERAL 101
#define IDD_PAGE_IMAGE 102
#define IDD_PAGE_FONT 103
#define IDD_PAGE_COLOR 104
#define IDD_PAGE_SECURITY 105
#define IDD_PAGE_OUTPUT 106
#define IDD_PAGE_ABOUT 107
#define IDD_DOCUMENT_PROPERTIES 109
#define IDD_CONFIRMATION 112
#define IDD_SAVE_AS_EXTENSION 1536

/* Labels and group boxes that no code touches. */
#define IDC_STATIC (-1)

/* General Settings page (101). */
#define IDC_GEN_PAPER_LIST 1029
#define IDC_GEN_PAPER_SIZE 1030
#define IDC_GEN_CUSTOM_SIZE 1031
#define IDC_GEN_WIDTH 1032
#define IDC_GEN_LENGTH 1033
#define IDC_GEN_MARGIN 1034
#define IDC_GEN_PORTRAIT 1035
#define IDC_GEN_LANDSCAPE 1036
#define IDC_GEN_ORIENTATION_ICON 1037
#define IDC_GEN_RESOLUTION 1038
#define IDC_GEN_PREVIEW 1039
#define IDC_GEN_SCALE 1012
#define IDC_GEN_OPEN_AFTER_CREATE 1053

/* Image Compression page (102): colour, grey and black-and-white columns. */
#define IDC_IMG_COLOR_COMPRESSION 1011
#define IDC_IMG_COLOR_DOWNSAMPLE 1040
#define IDC_IMG_COLOR_ABOVE_LABEL 1059
#define IDC_IMG_COLOR_THRESHOLD 1043
#define IDC_IMG_COLOR_THRESHOLD_UNIT 1058
#define IDC_IMG_COLOR_TARGET_LABEL 1055
#define IDC_IMG_COLOR_TARGET 1044
#define IDC_IMG_COLOR_TARGET_UNIT 1060
#define IDC_IMG_COLOR_QUALITY_LABEL 1057
#define IDC_IMG_COLOR_QUALITY 1018
#define IDC_IMG_GRAY_COMPRESSION 1012
#define IDC_IMG_GRAY_DOWNSAMPLE 1042
#define IDC_IMG_GRAY_ABOVE_LABEL 1063
#define IDC_IMG_GRAY_THRESHOLD 1006
#define IDC_IMG_GRAY_THRESHOLD_UNIT 1062
#define IDC_IMG_GRAY_TARGET_LABEL 1056
#define IDC_IMG_GRAY_TARGET 1007
#define IDC_IMG_GRAY_TARGET_UNIT 1064
#define IDC_IMG_GRAY_QUALITY_LABEL 1061
#define IDC_IMG_GRAY_QUALITY 1019
#define IDC_IMG_MONO_COMPRESSION 1013
#define IDC_IMG_MONO_DOWNSAMPLE 1008
#define IDC_IMG_MONO_ABOVE_LABEL 1067
#define IDC_IMG_MONO_THRESHOLD 1009
#define IDC_IMG_MONO_THRESHOLD_UNIT 1066
#define IDC_IMG_MONO_TARGET_LABEL 1065
#define IDC_IMG_MONO_TARGET 1010
#define IDC_IMG_MONO_TARGET_UNIT 1068
#define IDC_IMG_ULTRA_COMPRESSION 1054

/* Font Embedding page (103). */
#define IDC_FONT_INSTALLED 1021
#define IDC_FONT_EMBED 1022
#define IDC_FONT_NO_EMBED 1023
#define IDC_FONT_EMBED_MOVE 1026
#define IDC_FONT_NO_EMBED_MOVE 1027
#define IDC_FONT_EMBED_ALL 1069
#define IDC_FONT_SUBSET 1070
#define IDC_FONT_SUBSET_THRESHOLD 1045

/* Color Space page (104). */
#define IDC_COLOR_SPACE 1049
#define IDC_COLOR_INTENT_LABEL 1072
#define IDC_COLOR_INTENT 1003
#define IDC_COLOR_RGB_LABEL 1073
#define IDC_COLOR_RGB_PROFILE 1050
#define IDC_COLOR_CMYK_LABEL 1074
#define IDC_COLOR_CMYK_PROFILE 1006

/* Document Security page (105). */
#define IDC_SEC_USE_USER_PASSWORD 1013
#define IDC_SEC_USER_PASSWORD 1003
#define IDC_SEC_USE_OWNER_PASSWORD 1014
#define IDC_SEC_OWNER_PASSWORD 1004
#define IDC_SEC_PRINT_LABEL 1075
#define IDC_SEC_PRINT 1002
#define IDC_SEC_CHANGE_LABEL 1076
#define IDC_SEC_CHANGE 1005
#define IDC_SEC_ALLOW_COPY 1020
#define IDC_SEC_ALLOW_ACCESSIBILITY 1027
#define IDC_SEC_ENCRYPTION_LABEL 1079
#define IDC_SEC_ENCRYPTION 1080

/* Output Options page (106). The two notes exist in the English build only:
   code that enables them must accept a missing control. */
#define IDC_OUT_PROMPT 1000
#define IDC_OUT_TO_FOLDER 1001
#define IDC_OUT_FOLDER 1051
#define IDC_OUT_FOLDER_BROWSE 1016
#define IDC_OUT_FOLDER_NOTE 1077
#define IDC_OUT_TO_FILE 1007
#define IDC_OUT_FILE 1052
#define IDC_OUT_FILE_BROWSE 1017
#define IDC_OUT_FILE_NOTE 1078
#define IDC_OUT_CONFIRM 1008
#define IDC_OUT_INSERT 1028
#define IDC_OUT_APPEND 1014
#define IDC_OUT_OVERWRITE 1090
#define IDC_OUT_ATTACHMENTS 1021
#define IDC_OUT_ADD_ATTACHMENT 1018
#define IDC_OUT_DELETE_ATTACHMENT 1093
#define IDC_OUT_PDFA 1094

/* Document Properties dialog (109); OK and Cancel are IDOK and IDCANCEL. */
#define IDC_DOC_TITLE 1003
#define IDC_DOC_SUBJECT 1004
#define IDC_DOC_AUTHOR 1005
#define IDC_DOC_KEYWORDS 1006
#define IDC_DOC_CREATOR 1007

/* Confirmation dialog (112); OK and Cancel are IDOK and IDCANCEL. */
#define IDC_CONFIRM_OVERWRITE 1000
#define IDC_CONFIRM_APPEND 1001
#define IDC_CONFIRM_INSERT 1007

/* Save-As extension (1536). */
#define IDC_SAVE_AS_ADVANCED 1008

/* String table. 16 does not exist; 30 to 39 do not exist either (31, the
   companion window's title, and 32, the producer text, are looked up and
   found missing in both builds). 40 to 48: why a page refused Apply; 49 to
   54: the save flow's messages. */
#define IDS_TAB_GENERAL 1
#define IDS_TAB_IMAGE 2
#define IDS_TAB_FONT 3
#define IDS_TAB_COLOR 4
#define IDS_TAB_SECURITY 5
#define IDS_TAB_OUTPUT 6
#define IDS_TAB_ABOUT 7
#define IDS_OFF 8
#define IDS_DOWNSAMPLE_AVERAGE 9
#define IDS_DOWNSAMPLE_SUBSAMPLE 10
#define IDS_DOWNSAMPLE_BICUBIC 11
#define IDS_COLOR_DEVICE_RGB 12
#define IDS_COLOR_SYSTEM_SRGB 13
#define IDS_COLOR_TO_SRGB 14
#define IDS_COLOR_TO_CMYK 15
#define IDS_INTENT_PERCEPTUAL 17
#define IDS_INTENT_SATURATION 18
#define IDS_INTENT_ABSOLUTE 19
#define IDS_INTENT_RELATIVE 20
#define IDS_PERMISSION_NONE 21
#define IDS_PRINT_LOW 22
#define IDS_PRINT_HIGH 23
#define IDS_CHANGE_PAGES 24
#define IDS_CHANGE_FORMS 25
#define IDS_CHANGE_COMMENTS 26
#define IDS_CHANGE_ANY 27
#define IDS_OPEN_FAILED 28
#define IDS_UNEXPECTED_ERROR 29
#define IDS_COMPANION_WINDOW 31
#define IDS_PRODUCER 32
#define IDS_REFUSE_NO_PAPER 40
#define IDS_REFUSE_PAPER_SIZE 41
#define IDS_REFUSE_MARGIN 42
#define IDS_REFUSE_RESOLUTION 43
#define IDS_REFUSE_THRESHOLD 44
#define IDS_REFUSE_PASSWORD 45
#define IDS_REFUSE_FOLDER 46
#define IDS_REFUSE_FILE 47
#define IDS_REFUSE_LISTS_FULL 48
/* The save flow's messages: %1 is the path concerned, %2 where the new pages
   are kept. */
#define IDS_NO_OUTPUT_FOLDER 49
#define IDS_FOLDER_MISSING 50
#define IDS_NO_OUTPUT_FILE 51
#define IDS_PATH_TOO_LONG 52
#define IDS_MERGE_FAILED 53
#define IDS_MERGE_UNAVAILABLE 54
/* The Document Security page's encryption methods. */
#define IDS_ENCRYPTION_AES256 55
#define IDS_ENCRYPTION_RC4 56
/* The Output Options page's refusals of a relative folder or file, and the
   save flow's message for one stored before they were refused. */
#define IDS_REFUSE_RELATIVE_FOLDER 60
#define IDS_REFUSE_RELATIVE_FILE 61
#define IDS_RELATIVE_PATH 62
/* The end of a document: the attachments left out (%1 the PDF file), and
   why, one line each. */
#define IDS_ATTACHMENTS_LEFT_OUT 63
#define IDS_ATTACHMENT_MISSING 64
#define IDS_ATTACHMENT_NOT_A_FILE 65
#define IDS_ATTACHMENT_UNREADABLE 66
#define IDS_ATTACHMENT_TOO_LARGE 67
/* The end of a document: %1 could not be replaced, the new pages are in %2. */
#define IDS_REPLACE_FAILED 68
/* The archival levels of the Output Options page, and why the sheet refuses a password with one. */
#define IDS_PDFA_NONE 69
#define IDS_PDFA_1B 70
#define IDS_PDFA_2B 71
#define IDS_PDFA_3B 72
#define IDS_REFUSE_PDFA_PASSWORD 73
/* Why an attachment is left out: the PDF/A level holds none. */
#define IDS_ATTACHMENT_ARCHIVE_LEVEL 74

#endif
