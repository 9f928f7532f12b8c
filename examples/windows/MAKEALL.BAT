@ECHO OFF
SETLOCAL
SET FAILED=0
IF EXIST SPRITES.INC DEL SPRITES.INC
FOR %%F IN (*.bmp) DO (
    BITLOOM "%%F" > NUL
    IF ERRORLEVEL 1 (
        ECHO %%F does not convert
        SET FAILED=1
    ) ELSE (
        >>SPRITES.INC ECHO ; %%F
        TYPE SPRITE.TXT >> SPRITES.INC
    )
)
EXIT /B %FAILED%
