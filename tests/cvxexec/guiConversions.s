# An object from the outside assembler that calls the GUI library by decorated name: a rectangle
# in pixels converted in place to dialog units with the library's base units 8 x 16 (divisions
# toward zero), read back as left * 1000 + right.
        .intel_syntax noprefix
        .data
rect:   .long 16, 32, -9, 33
        .text
        .globl _convertedRect
_convertedRect:
        push offset rect
        call "?XZBL_ConvertPixels2Dlg@CVX_XGI@@YGXPAUrect_struct@1@@Z"
        mov eax, dword ptr [rect]
        imul eax, eax, 1000
        add eax, dword ptr [rect+8]
        ret

# run: _convertedRect:cdecl
# out: 7996
