@ECHO OFF
FOR %%F IN (%1) DO (
    BITLOOM "%%~F" > NUL
    IF ERRORLEVEL 1 (
        ECHO %%~F does not convert
        EXIT /B 1
    )
    >>SPRITES.INC ECHO ; %%~F
    TYPE SPRITE.TXT >> SPRITES.INC
)
